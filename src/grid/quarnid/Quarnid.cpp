// The grid engine's exports: it opens and creates grids through the handler
// its search finds, keeps their records, and forwards every grid operation
// to the handler's functions bound into them.
#include "GridEngine.h"
#include "HandlerSearch.h"
#include "GridText.h"
#include "platform/Module.h"
#include "platform/Registry.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using platform::Module;
using namespace quarnid;

namespace {

// Both records, zeroed; null when memory ran out.
GridRecord *newRecords()
{
    // Both records come from calloc, so every field starts zeroed, including the handler function
    // table. A handler function that is never bound therefore stays null, and each export's null
    // check on it returns 0 instead of calling through it.
    auto *grid = static_cast<GridRecord *>(std::calloc(1, sizeof(GridRecord)));
    auto *raster = static_cast<RasterRecord *>(std::calloc(1, sizeof(RasterRecord)));
    // When only one of the two allocations succeeded, both are freed here. Freeing the null one
    // does nothing, so one branch covers every failing case.
    if (!grid || !raster) {
        std::free(grid);
        std::free(raster);
        return nullptr;
    }
    grid->raster = raster;
    return grid;
}

// This deletes the module bound to the grid, then the raster, then the grid, and nulls the
// caller's handle. A second close through the same handle then stops at its null check.
void freeRecords(GridRecord **handle)
{
    GridRecord *grid = *handle;
    delete moduleOf(grid);
    std::free(grid->raster);
    std::free(grid);
    *handle = nullptr;
}

// A handler call's result: on success the raster's status is cleared.
int succeeded(GridRecord *grid, int result)
{
    // A handler reports failure with 0. Any nonzero result comes back as exactly 1 and clears the
    // raster status, so a handler returning 5 gives the caller 1 and RASTER_OK.
    if (!result)
        return 0;
    grid->raster->status = RASTER_OK;
    return 1;
}

// The plain open and the hillshade open share this. forHillshade picks GH_OpenToAddHillshade and
// GH_CloseForHillshade in place of GH_Open and GH_Close, so each open is undone by its matching
// close.
int openGrid(const char16_t *fileName, int flag, GridRecord **handle, bool forHillshade)
{
    // The handle is nulled before any other check, so every later early return leaves the caller
    // holding null.
    if (!handle)
        return 0;
    *handle = nullptr;
    // The name goes through gridPath before findHandler tries modules on it. That same path string
    // is later handed to the handler's open function.
    const std::string path = gridPath(fileName);
    Module *module = findHandler(path);
    // A return of 1 does not by itself mean a grid was opened. Callers must also check that
    // *handle is not null.
    if (!module)
        return 1; // not a grid any handler knows: no grid, and no error
    // No record owns the module yet, so it must be deleted here or it would be lost.
    GridRecord *grid = newRecords();
    if (!grid) {
        delete module;
        return 0;
    }
    *handle = grid;
    grid->magic = GRID_MAGIC;
    // A module that bind refuses fails the open with 0. This differs from an unrecognised file,
    // which returns 1 with no grid.
    if (!bind(grid, module)) {
        delete module;
        freeRecords(handle);
        return 0;
    }
    // If the open function is missing or fails, the matching close still runs, so the handler can
    // undo whatever it had set up. The engine's records are freed after that.
    GH_OpenFn open = forHillshade ? grid->gh.GH_OpenToAddHillshade : grid->gh.GH_Open;
    if (!open || !open(grid, path.c_str(), flag)) {
        GH_GridFn close = forHillshade ? grid->gh.GH_CloseForHillshade : grid->gh.GH_Close;
        if (close)
            close(grid);
        freeRecords(handle);
        return 0;
    }
    // GRID_OPEN separates opened grids from created ones. closeGrid refuses GRID_CREATED and
    // closeCreated requires it, so each grid accepts only one family of close calls.
    grid->mode = GRID_OPEN;
    grid->raster->status = RASTER_OK;
    return 1;
}

int closeGrid(GridRecord **handle, bool forHillshade)
{
    if (!handle || !*handle || (*handle)->mode == GRID_CREATED)
        return 0;
    GridRecord *grid = *handle;
    GH_GridFn close = forHillshade ? grid->gh.GH_CloseForHillshade : grid->gh.GH_Close;
    // When the handler has no close function, the result is 0. The records are freed in every
    // case, so the handle is null afterwards even when the close failed.
    const int result = close ? close(grid) : 0;
    freeRecords(handle);
    return result ? 1 : 0;
}

// length16 counts the units before the terminator, and the copy gets n + 1 units. For u"ab", n is
// 2 and 6 bytes are allocated. The result is null when malloc fails, and createGrid checks
// coordSys for exactly that.
char16_t *duplicate16(const char16_t *text)
{
    const std::size_t n = gridtext::length16(text);
    auto *copy = static_cast<char16_t *>(std::malloc((n + 1) * sizeof(char16_t)));
    if (copy) {
        std::copy(text, text + n, copy);
        copy[n] = 0;
    }
    return copy;
}

void freeClassNames(GridRecord *grid)
{
    // The stored count is clamped to MAX_INFLECTIONS, so a count larger than the className array
    // never indexes past it.
    const int count = std::min<int>(grid->inflections.count, MAX_INFLECTIONS);
    for (int i = 0; i < count; ++i) {
        std::free(grid->inflections.className[i]);
        grid->inflections.className[i] = nullptr;
    }
}

// Releases a created grid: the handler's close when it got that far, then
// everything the engine made.
void releaseCreated(GridRecord **handle, bool classified, bool handlerCreated)
{
    // handlerCreated tells whether the handler's create had succeeded, and only then is its close
    // called. Class names are freed only for classified grids, because only createGrid's
    // classified branch duplicated them.
    GridRecord *grid = *handle;
    GH_GridFn close = classified ? grid->gh.GH_CloseClassifiedGrid : grid->gh.GH_CloseContinuousGrid;
    if (handlerCreated && close)
        close(grid);
    if (classified)
        freeClassNames(grid);
    // minMax and coordSys are the engine's own allocations and are freed here. freeRecords does
    // not free them.
    std::free(grid->minMax);
    std::free(grid->coordSys);
    grid->minMax = nullptr;
    grid->coordSys = nullptr;
    freeRecords(handle);
}

// Continuous and classified creation share this. A non-null minMax means a continuous grid whose
// two bounds are copied; a null minMax means a classified grid.
int createGrid(const char16_t *handlerPath, const char16_t *fileName, const InflectionBlock *block,
               std::uint8_t nullTransparent, std::uint32_t nullColour, const GridDescription *description,
               const double *minMax, GridRecord **handle)
{
    if (!handle)
        return 0;
    *handle = nullptr;
    if (!handlerPath || !description)
        return 0;
    const bool classified = minMax == nullptr;
    // The handler is loaded straight from the caller's path, with no search of the engine folder.
    // If the module is not open, creation fails with 0.
    auto *module = new Module(gridtext::toUtf8(handlerPath));
    if (!module->isOpen()) {
        delete module;
        return 0;
    }
    GridRecord *grid = newRecords();
    double *bounds = classified ? nullptr : static_cast<double *>(std::calloc(2, sizeof(double)));
    // Cleanup covers every partial outcome: no grid record, or a continuous grid whose bounds
    // could not be allocated.
    if (!grid || (!classified && !bounds)) {
        delete module;
        std::free(bounds);
        if (grid)
            freeRecords(&grid);
        return 0;
    }
    if (bounds) {
        bounds[0] = minMax[0];
        bounds[1] = minMax[1];
    }
    // minMax is stored before bind, so releaseCreated already frees the bounds when bind fails.
    grid->minMax = bounds;
    *handle = grid;
    grid->magic = GRID_MAGIC;
    if (!bind(grid, module)) {
        delete module;
        // classified is passed as false here because no class names have been duplicated yet.
        releaseCreated(handle, false, false); // nothing of the handler's to close
        return 0;
    }
    grid->width = description->width;
    grid->height = description->height;
    // A null fileName becomes an empty name. copy16 is limited to GRID_NAME_UNITS + 1 units.
    const std::u16string name = fileName ? std::u16string(fileName, gridtext::length16(fileName)) : std::u16string();
    gridtext::copy16(reinterpret_cast<char16_t *>(grid->fileName), name, GRID_NAME_UNITS + 1);
    grid->west = description->west;
    grid->east = description->east;
    grid->south = description->south;
    grid->north = description->north;
    // The whole block is copied, className pointers included. For classified grids those pointers
    // are then replaced by the engine's own copies. Without a block, the zeroed inflections give a
    // count of 0.
    if (block)
        grid->inflections = *block;
    grid->nullTransparent = nullTransparent;
    grid->nullColour = nullColour;
    // A created grid holds its clause as 16-bit text. GE_GetCoordSysInfo tells it apart from an
    // opened grid's 8-bit clause by mode.
    grid->coordSys = duplicate16(description->coordSys ? description->coordSys : u"");
    if (classified) {
        // A count above MAX_INFLECTIONS is cut to MAX_INFLECTIONS before the loop. A class with no
        // given name keeps a null pointer.
        grid->inflections.count = std::min<std::uint16_t>(grid->inflections.count, MAX_INFLECTIONS);
        for (int i = 0; i < grid->inflections.count; ++i) {
            const char16_t *given = block ? block->className[i] : nullptr;
            grid->inflections.className[i] = given ? duplicate16(given) : nullptr;
        }
    }
    // Mode and type are set before the handler's create runs. closeCreated checks both, so a
    // continuous grid cannot be closed as a classified one.
    grid->mode = GRID_CREATED;
    grid->type = classified ? GRID_CLASSIFIED : GRID_CONTINUOUS;
    GH_GridFn create = classified ? grid->gh.GH_CreateClassifiedGrid : grid->gh.GH_CreateContinuousGrid;
    // A null coordSys means duplicate16 ran out of memory. Negative sizes are refused here before
    // the handler sees them. Because the handler's create was never reached or failed,
    // releaseCreated skips its close.
    if (!create || !grid->coordSys || description->width < 0 || description->height < 0 || !create(grid)) {
        releaseCreated(handle, classified, false);
        return 0;
    }
    // Every cell starts as null.
    for (int row = 0; row < grid->height; ++row)
        for (int column = 0; column < grid->width; ++column)
            if (!grid->gh.GH_WriteNullCell || !grid->gh.GH_WriteNullCell(grid, column, row)) {
                // Filling with nulls runs row by row, so a 3 by 2 grid makes 6 GH_WriteNullCell
                // calls. A failure here comes after create succeeded, so the handler's close does
                // run.
                releaseCreated(handle, classified, true);
                return 0;
            }
    grid->raster->status = RASTER_OK;
    return 1;
}

int closeCreated(GridRecord **handle, bool classified)
{
    // The grid must be a created one, and its type must match the close that was called.
    if (!handle || !*handle || (*handle)->mode != GRID_CREATED ||
        (*handle)->type != (classified ? GRID_CLASSIFIED : GRID_CONTINUOUS))
        return 0;
    GridRecord *grid = *handle;
    GH_GridFn close = classified ? grid->gh.GH_CloseClassifiedGrid : grid->gh.GH_CloseContinuousGrid;
    const int result = close ? close(grid) : 0;
    // false is passed because the handler's close has already run just above. Passing true would
    // close the grid a second time.
    releaseCreated(handle, classified, false);
    return result ? 1 : 0;
}

} // namespace

GE_EXPORT int GE_OpenGrid(const char16_t *fileName, int flag, GridRecord **grid)
{
    return openGrid(fileName, flag, grid, false);
}

GE_EXPORT int GE_OpenToAddHillshade(const char16_t *fileName, int flag, GridRecord **grid)
{
    return openGrid(fileName, flag, grid, true);
}

GE_EXPORT int GE_CloseGrid(GridRecord **grid) { return closeGrid(grid, false); }
GE_EXPORT int GE_CloseForHillshade(GridRecord **grid) { return closeGrid(grid, true); }

// The caller's block goes to the handler. The engine's inflections copy, which GE_GetInflections
// returns, is not changed here.
GE_EXPORT int GE_SetInflections(GridRecord *grid, const InflectionBlock *block)
{
    if (!grid || !block || !grid->gh.GH_SetInflections)
        return 0;
    return succeeded(grid, grid->gh.GH_SetInflections(grid, block));
}

GE_EXPORT int GE_GetInflections(GridRecord *grid, InflectionBlock *destination)
{
    if (!grid || !destination)
        return 0;
    *destination = grid->inflections;
    return 1;
}

// The raster is returned and also written through `raster` when that is given. A null grid yields
// null both ways.
GE_EXPORT RasterRecord *GE_GetRasterHandle(GridRecord *grid, RasterRecord **raster)
{
    RasterRecord *r = grid ? grid->raster : nullptr;
    if (raster)
        *raster = r;
    return r;
}

GE_EXPORT int GE_GetCoordSysInfo(GridRecord *grid, char16_t *clause, double *west, double *south, double *east,
                                 double *north)
{
    if (!grid)
        return 0;
    if (clause) {
        // Opened grids hold their handler's 8-bit clause, created ones the caller's 16-bit one.
        const std::u16string text = !grid->coordSys ? std::u16string()
                                    : grid->mode == GRID_CREATED
                                        ? std::u16string(static_cast<const char16_t *>(grid->coordSys))
                                        : gridtext::toUtf16(static_cast<const char *>(grid->coordSys));
        // The clause is cut to GE_TEXT_UNITS. A grid with no coordSys gives an empty clause.
        gridtext::copy16(clause, text, GE_TEXT_UNITS);
    }
    if (west)
        *west = grid->west;
    if (south)
        *south = grid->south;
    if (east)
        *east = grid->east;
    if (north)
        *north = grid->north;
    return 1;
}

GE_EXPORT int GE_GetContinuousValue(GridRecord *grid, int column, int row, double *value, std::uint8_t *noData)
{
    if (!grid || !grid->gh.GH_GetContinuousCellValue)
        return 0;
    // value and noData are filled only by the handler. The engine passes them through unchecked.
    return succeeded(grid, grid->gh.GH_GetContinuousCellValue(grid, column, row, value, noData));
}

GE_EXPORT int GE_GetClassifiedValue(GridRecord *grid, int column, int row, std::int32_t *value, std::uint8_t *noData)
{
    if (!grid || !grid->gh.GH_GetClassifiedCellValue)
        return 0;
    return succeeded(grid, grid->gh.GH_GetClassifiedCellValue(grid, column, row, value, noData));
}

GE_EXPORT int GE_GetDimensions(GridRecord *grid, std::int32_t *width, std::int32_t *height)
{
    if (!grid)
        return 0;
    if (width)
        *width = grid->width;
    if (height)
        *height = grid->height;
    return 1;
}

GE_EXPORT int GE_GetContinuousMinMax(GridRecord *grid, double *minimum, double *maximum)
{
    // Classified grids created here hold no minMax, so for them this returns 0.
    if (!grid || !grid->minMax)
        return 0;
    if (minimum)
        *minimum = grid->minMax[0];
    if (maximum)
        *maximum = grid->minMax[1];
    return 1;
}

GE_EXPORT int GE_SetNullColor(GridRecord *grid, std::uint32_t colour)
{
    if (!grid)
        return 0;
    // The engine's copy is updated before the handler is asked. GE_GetNullColor reports the new
    // colour even when the handler lacks the function or fails, though the call returns 0.
    grid->nullTransparent = 0;
    grid->nullColour = colour;
    return grid->gh.GH_SetNullColor ? succeeded(grid, grid->gh.GH_SetNullColor(grid, colour)) : 0;
}

GE_EXPORT int GE_SetNullTransparent(GridRecord *grid)
{
    if (!grid)
        return 0;
    // The same ordering as GE_SetNullColor applies. The transparency flag is stored even when the
    // handler call returns 0.
    grid->nullTransparent = 1;
    return grid->gh.GH_SetNullTransparent ? succeeded(grid, grid->gh.GH_SetNullTransparent(grid)) : 0;
}

GE_EXPORT int GE_GetNullColor(GridRecord *grid, std::uint8_t *transparent, std::uint32_t *colour)
{
    if (!grid)
        return 0;
    if (transparent)
        *transparent = grid->nullTransparent;
    if (colour)
        *colour = grid->nullColour;
    return 1;
}

GE_EXPORT int GE_GetGridType(GridRecord *grid, std::uint16_t *type)
{
    if (!grid)
        return 0;
    if (type)
        *type = grid->type;
    return 1;
}

GE_EXPORT int GE_StartRead(GridRecord *grid)
{
    // StartRead and EndRead go straight to the handler. A missing function gives 0.
    return grid && grid->gh.GH_StartRead ? succeeded(grid, grid->gh.GH_StartRead(grid)) : 0;
}

GE_EXPORT int GE_EndRead(GridRecord *grid)
{
    return grid && grid->gh.GH_EndRead ? succeeded(grid, grid->gh.GH_EndRead(grid)) : 0;
}

GE_EXPORT int GE_CreateContinuousGrid(const char16_t *handlerPath, const char16_t *fileName,
                                      const InflectionBlock *block, std::uint8_t nullTransparent,
                                      std::uint32_t nullColour, const GridDescription *description, double minimum,
                                      double maximum, GridRecord **grid)
{
    // Packing the bounds into an array makes minMax non-null, which is how createGrid picks the
    // continuous case.
    const double minMax[2] = {minimum, maximum};
    return createGrid(handlerPath, fileName, block, nullTransparent, nullColour, description, minMax, grid);
}

GE_EXPORT int GE_CreateClassifiedGrid(const char16_t *handlerPath, const char16_t *fileName,
                                      const InflectionBlock *block, std::uint8_t nullTransparent,
                                      std::uint32_t nullColour, const GridDescription *description, GridRecord **grid)
{
    // A null minMax selects the classified case in createGrid.
    return createGrid(handlerPath, fileName, block, nullTransparent, nullColour, description, nullptr, grid);
}

GE_EXPORT int GE_WriteContinuousValue(GridRecord *grid, int column, int row, double value)
{
    if (!grid || !grid->gh.GH_WriteContinuousCellValue)
        return 0;
    return succeeded(grid, grid->gh.GH_WriteContinuousCellValue(grid, column, row, value));
}

GE_EXPORT int GE_WriteNull(GridRecord *grid, int column, int row)
{
    if (!grid || !grid->gh.GH_WriteNullCell)
        return 0;
    return succeeded(grid, grid->gh.GH_WriteNullCell(grid, column, row));
}

GE_EXPORT int GE_WriteClassifiedValue(GridRecord *grid, int column, int row, std::int32_t value)
{
    if (!grid || !grid->gh.GH_WriteClassifiedCellValue)
        return 0;
    return succeeded(grid, grid->gh.GH_WriteClassifiedCellValue(grid, column, row, value));
}

GE_EXPORT int GE_CloseContinuousGrid(GridRecord **grid) { return closeCreated(grid, false); }
GE_EXPORT int GE_CloseClassifiedGrid(GridRecord **grid) { return closeCreated(grid, true); }

GE_EXPORT int GE_CountWriteHandlers(int gridType, std::uint16_t *count)
{
    std::uint16_t n = 0;
    // Each handler that writeHandlerTest accepts adds 1, and the function always returns 1. The
    // count is uint16_t, so it wraps past 65535.
    for (const std::string &file : handlerFiles(engineFolder()))
        n += writeHandlerTest(file, gridType, nullptr);
    if (count)
        *count = n;
    return 1;
}

GE_EXPORT int GE_FindWriteHandlers(int gridType, HandlerInfo **handlers, int capacity)
{
    int found = 0;
    for (const std::string &file : handlerFiles(engineFolder())) {
        HandlerInfo info {};
        if (!writeHandlerTest(file, gridType, &info))
            continue;
        // Every accepting handler advances found, but only the first `capacity` are stored. A null
        // array pointer stores none.
        if (handlers && *handlers && found < capacity)
            (*handlers)[found] = info;
        ++found;
    }
    return 1;
}

GE_EXPORT int GE_GetHandlerInfo(int gridType, const char16_t *handler, HandlerInfo *destination)
{
    const std::string name = fileNameOnly(gridtext::toUtf8(handler));
    // The handler is looked up only in the engine folder, joined with fileNameOnly's result. An
    // empty name fails without loading anything.
    return !name.empty() && writeHandlerTest(engineFolder() + name, gridType, destination) ? 1 : 0;
}

GE_EXPORT int GE_GetDefaultWriteHandler(int gridType, char16_t *handler)
{
    // The registry value names the default handler. When that value is empty, the built-in
    // GE_NATIVE_HANDLER is tried instead.
    std::string name = fileNameOnly(platform::registryText(GE_REGISTRY_KEY, GE_REGISTRY_VALUE));
    if (name.empty())
        name = GE_NATIVE_HANDLER;
    HandlerInfo info {};
    if (!writeHandlerTest(engineFolder() + name, gridType, &info))
        return 0;
    if (handler) {
        // info.name holds the module's file name as 16-bit text, filled by writeHandlerTest. It is
        // copied into the caller's buffer, limited to GE_TEXT_UNITS.
        const auto *units = reinterpret_cast<const char16_t *>(info.name);
        gridtext::copy16(handler, std::u16string(units, gridtext::length16(units)), GE_TEXT_UNITS);
    }
    return 1;
}

GE_EXPORT int GE_GetDefaultFileExtension(int gridType, const char16_t *handler, char16_t *destination)
{
    const std::string name = fileNameOnly(gridtext::toUtf8(handler));
    if (name.empty())
        return 0;
    // The module is a local object loaded for this one query. A handler without
    // GH_GetDefaultFileExtension gives 0.
    Module module(engineFolder() + name);
    auto extension = module.function<GH_GetDefaultFileExtensionFn>("GH_GetDefaultFileExtension");
    return extension ? extension(gridType, destination) : 0;
}

GE_EXPORT int GE_SetHillshade(GridRecord *grid, int column, int row, std::int32_t value)
{
    if (!grid || !grid->gh.GH_SetHillshade)
        return 0;
    // The three hillshade calls need a handler function. A missing one gives 0, unlike the
    // optional hillshade file name.
    return succeeded(grid, grid->gh.GH_SetHillshade(grid, column, row, value));
}

GE_EXPORT int GE_ContainHillshade(GridRecord *grid, std::int32_t *flag)
{
    if (!grid || !grid->gh.GH_ContainHillshade)
        return 0;
    return succeeded(grid, grid->gh.GH_ContainHillshade(grid, flag));
}

GE_EXPORT int GE_DisplayHillshade(GridRecord *grid, std::int32_t flag)
{
    if (!grid || !grid->gh.GH_DisplayHillshade)
        return 0;
    return succeeded(grid, grid->gh.GH_DisplayHillshade(grid, flag));
}

GE_EXPORT int GE_SetNameOfOptionalHillshadeFile(GridRecord *grid, const char16_t *fileName)
{
    if (!grid)
        return 0;
    // A handler without this function gets 1, because naming a hillshade file is optional for it.
    if (!grid->gh.GH_SetNameOfOptionalHillshadeFile)
        return 1;
    // The handler takes the name as 8-bit UTF-8 text.
    const std::string name = gridtext::toUtf8(fileName);
    return succeeded(grid, grid->gh.GH_SetNameOfOptionalHillshadeFile(grid, name.c_str()));
}

GE_EXPORT int GE_GetNameOfHillshadeFile(GridRecord *grid, char16_t *destination)
{
    if (!grid)
        return 0;
    // The buffer starts zeroed, and the memcpy copies one byte less than its size. The last byte
    // therefore stays 0 as a terminator.
    char name[GRID_NAME_BYTES] = {};
    int result = 1;
    if (grid->gh.GH_GetNameOfHillshadeFile)
        result = grid->gh.GH_GetNameOfHillshadeFile(grid, name);
    else
        std::memcpy(name, grid->fileName, sizeof name - 1);
    // Conversion reads at most sizeof name bytes, and the copy is limited to GE_TEXT_UNITS. The
    // handler's own result is returned, or 1 when the engine supplied the name.
    gridtext::copy16(destination, gridtext::toUtf16(name, sizeof name), GE_TEXT_UNITS);
    return result;
}

namespace {

// The engine as an object: every operation forwards to the export.
class GridEngine final : public IGridEngine {
public:
    // Each method forwards its arguments unchanged to the export of the same name. The object
    // holds no state, so all grid state lives in the records behind the handles.
    int OpenGrid(const char16_t *f, int flag, GridRecord **g) override { return GE_OpenGrid(f, flag, g); }
    int CloseGrid(GridRecord **g) override { return GE_CloseGrid(g); }
    int SetInflections(GridRecord *g, const InflectionBlock *b) override { return GE_SetInflections(g, b); }
    int GetInflections(GridRecord *g, InflectionBlock *d) override { return GE_GetInflections(g, d); }
    RasterRecord *GetRasterHandle(GridRecord *g, RasterRecord **r) override { return GE_GetRasterHandle(g, r); }
    int GetCoordSysInfo(GridRecord *g, char16_t *c, double *w, double *s, double *e, double *n) override
    {
        return GE_GetCoordSysInfo(g, c, w, s, e, n);
    }
    int GetContinuousValue(GridRecord *g, int c, int r, double *v, std::uint8_t *n) override
    {
        return GE_GetContinuousValue(g, c, r, v, n);
    }
    int GetClassifiedValue(GridRecord *g, int c, int r, std::int32_t *v, std::uint8_t *n) override
    {
        return GE_GetClassifiedValue(g, c, r, v, n);
    }
    int GetDimensions(GridRecord *g, std::int32_t *w, std::int32_t *h) override { return GE_GetDimensions(g, w, h); }
    int GetContinuousMinMax(GridRecord *g, double *lo, double *hi) override
    {
        return GE_GetContinuousMinMax(g, lo, hi);
    }
    int SetNullColor(GridRecord *g, std::uint32_t c) override { return GE_SetNullColor(g, c); }
    int SetNullTransparent(GridRecord *g) override { return GE_SetNullTransparent(g); }
    int GetNullColor(GridRecord *g, std::uint8_t *t, std::uint32_t *c) override { return GE_GetNullColor(g, t, c); }
    int GetGridType(GridRecord *g, std::uint16_t *t) override { return GE_GetGridType(g, t); }
    int StartRead(GridRecord *g) override { return GE_StartRead(g); }
    int EndRead(GridRecord *g) override { return GE_EndRead(g); }
    int GetDefaultWriteHandler(int t, char16_t *h) override { return GE_GetDefaultWriteHandler(t, h); }
    int CreateContinuousGrid(const char16_t *h, const char16_t *f, const InflectionBlock *b, std::uint8_t t,
                             std::uint32_t c, const GridDescription *d, double lo, double hi, GridRecord **g) override
    {
        return GE_CreateContinuousGrid(h, f, b, t, c, d, lo, hi, g);
    }
    int WriteContinuousValue(GridRecord *g, int c, int r, double v) override
    {
        return GE_WriteContinuousValue(g, c, r, v);
    }
    int WriteNull(GridRecord *g, int c, int r) override { return GE_WriteNull(g, c, r); }
    int CloseContinuousGrid(GridRecord **g) override { return GE_CloseContinuousGrid(g); }
    int CreateClassifiedGrid(const char16_t *h, const char16_t *f, const InflectionBlock *b, std::uint8_t t,
                             std::uint32_t c, const GridDescription *d, GridRecord **g) override
    {
        return GE_CreateClassifiedGrid(h, f, b, t, c, d, g);
    }
    int WriteClassifiedValue(GridRecord *g, int c, int r, std::int32_t v) override
    {
        return GE_WriteClassifiedValue(g, c, r, v);
    }
    int CloseClassifiedGrid(GridRecord **g) override { return GE_CloseClassifiedGrid(g); }
    int CountWriteHandlers(int t, std::uint16_t *n) override { return GE_CountWriteHandlers(t, n); }
    int FindWriteHandlers(int t, HandlerInfo **h, int n) override { return GE_FindWriteHandlers(t, h, n); }
    int GetHandlerInfo(int t, const char16_t *h, HandlerInfo *d) override { return GE_GetHandlerInfo(t, h, d); }
    int GetDefaultFileExtension(int t, const char16_t *h, char16_t *d) override
    {
        return GE_GetDefaultFileExtension(t, h, d);
    }
    int OpenToAddHillshade(const char16_t *f, int flag, GridRecord **g) override
    {
        return GE_OpenToAddHillshade(f, flag, g);
    }
    int CloseForHillshade(GridRecord **g) override { return GE_CloseForHillshade(g); }
    int SetHillshade(GridRecord *g, int c, int r, std::int32_t v) override { return GE_SetHillshade(g, c, r, v); }
    int ContainHillshade(GridRecord *g, std::int32_t *f) override { return GE_ContainHillshade(g, f); }
    int DisplayHillshade(GridRecord *g, std::int32_t f) override { return GE_DisplayHillshade(g, f); }
    int SetNameOfOptionalHillshadeFile(GridRecord *g, const char16_t *f) override
    {
        return GE_SetNameOfOptionalHillshadeFile(g, f);
    }
    int GetNameOfHillshadeFile(GridRecord *g, char16_t *d) override { return GE_GetNameOfHillshadeFile(g, d); }
};

} // namespace

// Each call makes a new engine object for the caller to own. Any two of them reach the same
// exports.
GE_EXPORT IGridEngine *CreateGridEngine() { return new GridEngine; }
