/*
 * Opens a raster file through a raster handler plug-in. The module is loaded and its functions
 * bound once per module name; then the handler checks the file, opens it into the layer's record
 * and reports its size. The edges come from the geoset line when it gives them, otherwise from the
 * kind's placements tried in turn. The record and bounds are handed to RasterLayer only when every
 * step succeeds, and any step that fails after opening closes the record.
 */
#include "HandlerLayer.h"

#include "platform/Module.h"

#include <QFile>

#include <map>
#include <memory>
#include <string>

namespace {

// One handler module's functions, bound once for the life of the program.
struct HandlerModule {
    platform::Module module;
    RasterBinding rh {};
    RH_GetLastErrorFn lastError = nullptr;
    bool ready = false;
    QString error;

    explicit HandlerModule(const QString &path)
    {
        if (!module.open(QFile::encodeName(path).toStdString())) {
            error = QString::fromStdString(module.error());
            return;
        }
        rh.RH_Identify = module.function<RH_IdentifyFn>("RH_Identify");
        rh.RH_IsFormat = module.function<RH_IsFormatFn>("RH_IsFormat");
        rh.RH_Open = module.function<RH_OpenFn>("RH_Open");
        rh.RH_Close = module.function<RH_CloseFn>("RH_Close");
        rh.RH_StartDraw = module.function<RH_StartDrawFn>("RH_StartDraw");
        rh.RH_EndDraw = module.function<RH_EndDrawFn>("RH_EndDraw");
        rh.RH_GetLine = module.function<RH_GetLineFn>("RH_GetLine");
        lastError = module.function<RH_GetLastErrorFn>("RH_GetLastError");
        ready = rh.RH_Identify && rh.RH_IsFormat && rh.RH_Open && rh.RH_Close && rh.RH_StartDraw && rh.RH_EndDraw &&
                rh.RH_GetLine && lastError;
        if (!ready)
            error = QStringLiteral("%1 is not a raster handler").arg(path);
    }
};

const HandlerModule &handlerModule(const char *name)
{
    // Keyed by module name. A module that fails to load stays cached, so later opens report its
    // stored error without loading again. readLayer calls open under the shared engine lock.
    static std::map<std::string, std::unique_ptr<HandlerModule>> modules;
    std::unique_ptr<HandlerModule> &m = modules[name];
    if (!m)
        m = std::make_unique<HandlerModule>(RasterLayer::engineFolder() + QLatin1Char('/') + QLatin1String(name));
    return *m;
}

} // namespace

HandlerLayer::HandlerLayer(const RasterHandlerKind &kind, std::optional<QRectF> edges) : kind_(kind), edges_(edges) {}

HandlerLayer::~HandlerLayer() { close(); }

void HandlerLayer::close()
{
    // close_ is set only after a successful RH_Open, so a layer that never opened calls no
    // handler.
    if (close_)
        close_(&record_);
    close_ = nullptr;
    raster_ = nullptr;
}

bool HandlerLayer::open(const QString &file, QString &error)
{
    // Releases any file opened before, so a layer can be reopened.
    close();
    const HandlerModule &handler = handlerModule(kind_.module);
    if (!handler.ready) {
        error = QStringLiteral("%1 cannot be drawn: no %2 handler (%3)")
                    .arg(file, QLatin1String(kind_.reads), handler.error);
        return false;
    }
    const QByteArray name = QFile::encodeName(file);
    // The encoded name must fit the record's fixed field and leave room for its terminator, hence
    // >=.
    if (std::size_t(name.size()) >= sizeof record_.fileName) {
        error = QStringLiteral("%1 cannot be drawn: its name is too long").arg(file);
        return false;
    }
    if (!handler.rh.RH_IsFormat(name.constData())) {
        error = QStringLiteral("%1: the %2 handler does not read it").arg(file, QLatin1String(kind_.reads));
        return false;
    }
    record_ = RasterRecord {};
    record_.rh = handler.rh;
    if (!handler.rh.RH_Open(&record_, name.constData(), ALLOWANCE)) {
        // The handler's status is put into words through the kind's reasons; a status with no
        // reason is shown as its number.
        const int status = handler.lastError(&record_);
        QString why = QStringLiteral("status %1").arg(status);
        for (const RasterHandlerKind::Reason &reason : kind_.reasons)
            if (reason.status == status)
                why = QLatin1String(reason.text);
        error = QStringLiteral("%1 cannot be opened: %2").arg(file, why);
        return false;
    }
    close_ = handler.rh.RH_Close;
    const QSize size(record_.width, record_.height);
    if (size.isEmpty()) {
        close();
        error = QStringLiteral("%1 holds no pixels").arg(file);
        return false;
    }
    std::optional<QRectF> edges;
    if (edges_)
        edges = edges_->normalized(); // west, south to east, north
    for (const RasterHandlerKind::Placement place : kind_.placements) {
        // The loop stops at the first placement that yields edges. A placement that returns true
        // without edges passes to the next one, and one that returns false ends the open.
        if (edges)
            break;
        if (!place(file, size, edges, error)) {
            close();
            return false;
        }
    }
    if (!edges) {
        close();
        error = QStringLiteral("%1 does not say where it lies: give its west, north, east and south edges on its "
                               "layer line, or put a world file beside it")
                    .arg(file);
        return false;
    }
    raster_ = &record_;
    bounds_ = *edges;
    return true;
}
