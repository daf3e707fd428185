/*
 * Opens a grid file through the grid engine module, whose open, close and coordinate-system
 * functions are bound once per program. The layer is kept only when the grid is in longitude and
 * latitude with a positive size and ordered edges. On success the base's bounds and raster point
 * into the engine's record, which the destructor closes.
 */
#include "GridLayer.h"

#include "GridEngine.h"
#include "platform/Module.h"

namespace {

// The engine's functions, bound once.
struct EngineFunctions {
    platform::Module module;
    int (*open)(const char16_t *, int, GridRecord **) = nullptr;
    int (*close)(GridRecord **) = nullptr;
    int (*coordSys)(GridRecord *, char16_t *, double *, double *, double *, double *) = nullptr;
    bool ready = false;
    std::string error;

    EngineFunctions()
    {
        const QString path = GridLayer::engineFolder() + QStringLiteral("/quarnid.so");
        if (!module.open(path.toStdString())) {
            error = module.error();
            return;
        }
        open = module.function<decltype(open)>("GE_OpenGrid");
        close = module.function<decltype(close)>("GE_CloseGrid");
        coordSys = module.function<decltype(coordSys)>("GE_GetCoordSysInfo");
        // All three functions must bind; if one is missing the engine is not ready, and every open
        // reports the stored error.
        ready = open && close && coordSys;
        if (!ready)
            error = path.toStdString() + " is not the grid engine";
    }
};

EngineFunctions &engine()
{
    // Built on first use and kept for the whole program, so a failed load is never retried.
    static EngineFunctions functions;
    return functions;
}

} // namespace

GridLayer::~GridLayer()
{
    if (grid_)
        engine().close(&grid_);
}

bool GridLayer::open(const QString &file, QString &error)
{
    EngineFunctions &ge = engine();
    if (!ge.ready) {
        error = QStringLiteral("no grid engine: %1").arg(QString::fromStdString(ge.error));
        return false;
    }
    const std::u16string name = file.toStdU16String();
    // Success needs status 1 and a record. grid_ is cleared so the destructor does not close a
    // failed open.
    if (ge.open(name.c_str(), 0, &grid_) != 1 || !grid_) {
        grid_ = nullptr;
        error = QStringLiteral("no grid handler reads %1").arg(file);
        return false;
    }
    // Zeroed, so a call that writes nothing leaves an empty clause, which fails the projection
    // check.
    char16_t clause[GE_TEXT_UNITS] = {};
    double west = 0, south = 0, east = 0, north = 0;
    ge.coordSys(grid_, clause, &west, &south, &east, &north);
    // This map is in longitude and latitude: "CoordSys Earth Projection 1, ...".
    if (!QString::fromStdU16String(clause).startsWith(QLatin1String("CoordSys Earth Projection 1,")) ||
        !(west < east) || !(south < north) || grid_->width < 1 || grid_->height < 1) {
        ge.close(&grid_);
        error = QStringLiteral("%1 is not a grid in longitude and latitude").arg(file);
        return false;
    }
    bounds_ = QRectF(QPointF(west, south), QPointF(east, north));
    raster_ = grid_->raster;
    // Null cells come in the null colour; see through them when the grid
    // says they are transparent.
    hasTransparentColour_ = grid_->nullTransparent != 0;
    // Keeps only the low three bytes of the null colour and drops the top byte.
    transparentColour_ = grid_->nullColour & 0xFFFFFF;
    return true;
}
