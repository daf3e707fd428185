// The grid and raster functions every elevation handler exports. Each
// handler module links these with its own ElevationFormat.
#include "ElevationGrid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// Keeps these symbols visible from the shared object even when it is built with hidden default
// visibility.
#define HANDLER_EXPORT extern "C" __attribute__((visibility("default")))

// info is cleared first, so unused extension slots stay empty; up to 10 extensions are copied,
// stopping at the first null entry, each cut to 3 characters plus the terminator.
HANDLER_EXPORT int RH_Identify(HandlerInfo *info)
{
    if (!info)
        return 0;
    const ElevationFormat &format = elevationFormat();
    *info = HandlerInfo {};
    info->version = HANDLER_VERSION;
    std::snprintf(info->name, sizeof info->name, "%s", moduleFile().c_str());
    std::snprintf(info->description, sizeof info->description, "%s", format.description);
    for (const char *ext : format.extensions) {
        if (!ext || info->extensionCount == 10)
            break;
        std::snprintf(info->extensions[info->extensionCount++], 4, "%s", ext);
    }
    return 1;
}

HANDLER_EXPORT int RH_IsFormat(const char *fileName)
{
    if (!fileName)
        return 0;
    try {
        auto source = elevationFormat().make();
        std::string error;
        // A throwaway source is opened and mapped and then always unmapped, so nothing stays held;
        // only an out-of-memory exception is caught.
        const bool ok = source->open(fileName, error) && source->map(error);
        source->unmap();
        return ok;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

HANDLER_EXPORT int RH_GetLastError(RasterRecord *raster) { return raster ? raster->status : 0; }

// The trailing int is ignored; the two open calls differ only in whether hillshade values may
// later be stored.
HANDLER_EXPORT int GH_Open(GridRecord *grid, const char *fileName, int) { return openGrid(grid, fileName, false); }
HANDLER_EXPORT int GH_OpenToAddHillshade(GridRecord *grid, const char *fileName, int)
{
    return openGrid(grid, fileName, true);
}
// Both close calls run the same teardown.
HANDLER_EXPORT int GH_Close(GridRecord *grid) { return closeGrid(grid); }
HANDLER_EXPORT int GH_CloseForHillshade(GridRecord *grid) { return closeGrid(grid); }

HANDLER_EXPORT int GH_StartRead(GridRecord *grid)
{
    ElevationGrid *g = stateOf(grid);
    if (!g)
        return 0;
    // Maps the data on the first user; each successful StartRead must be matched by one EndRead.
    return acquire(*g) ? 1 : fail(grid, RASTER_BAD_FILE);
}

HANDLER_EXPORT int GH_EndRead(GridRecord *grid)
{
    ElevationGrid *g = stateOf(grid);
    // With no read outstanding nothing is released, so an extra EndRead cannot unmap data a draw
    // still uses.
    if (!g || g->users == 0)
        return 0;
    release(*g);
    return 1;
}

HANDLER_EXPORT int GH_GetContinuousCellValue(GridRecord *grid, int column, int row, double *value, std::uint8_t *noData)
{
    ElevationGrid *g = stateOf(grid);
    if (!g || g->users == 0)
        return fail(grid, RASTER_BAD_FILE); // read outside StartRead and EndRead
    if (column < 0 || row < 0 || column >= grid->width || row >= grid->height)
        return fail(grid, RASTER_OUTSIDE);
    double v = 0;
    std::uint8_t none = 0;
    // A single-cell row read: left is the column and count is 1.
    g->source->readRow(row, column, 1, &v, &none);
    // Both outputs are optional.
    if (value)
        *value = v;
    if (noData)
        *noData = none;
    return 1;
}

HANDLER_EXPORT int GH_SetInflections(GridRecord *grid, const InflectionBlock *block)
{
    ElevationGrid *g = stateOf(grid);
    if (!g || !block)
        return 0;
    grid->inflections = *block;
    // Rebuilding also drops the 16-bit lookup table, so the next draw recomputes it with the new
    // ramp.
    rebuildColours(*g);
    return 1;
}

HANDLER_EXPORT int GH_SetNullColor(GridRecord *grid, std::uint32_t colour)
{
    ElevationGrid *g = stateOf(grid);
    if (!g)
        return 0;
    grid->nullColour = colour;
    // Choosing a colour turns transparency off; SetNullTransparent only turns it on and needs no
    // rebuild, since no colour changes.
    grid->nullTransparent = 0;
    rebuildColours(*g);
    return 1;
}

HANDLER_EXPORT int GH_SetNullTransparent(GridRecord *grid)
{
    if (!stateOf(grid))
        return 0;
    grid->nullTransparent = 1;
    return 1;
}

HANDLER_EXPORT int GH_SetHillshade(GridRecord *grid, int column, int row, std::int32_t value)
{
    ElevationGrid *g = stateOf(grid);
    if (!g || !g->forHillshade)
        return 0; // a grid opened only to be read stores no hillshade
    if (column < 0 || row < 0 || column >= grid->width || row >= grid->height)
        return fail(grid, RASTER_OUTSIDE);
    // The hillshade file is opened on the first value stored and sized to the whole grid.
    if (!g->hillshadeFile.isOpen() && !g->hillshadeFile.open(g->hillshadePath, grid->width, grid->height))
        return fail(grid, RASTER_BAD_FILE);
    return g->hillshadeFile.set(column, row, value) ? 1 : fail(grid, RASTER_BAD_FILE);
}

HANDLER_EXPORT int GH_ContainHillshade(GridRecord *grid, std::int32_t *flag)
{
    ElevationGrid *g = stateOf(grid);
    if (!g)
        return 0;
    // Re-checked on every call; the cached result gates DisplayHillshade.
    g->hillshadeReadable = hillshadeUsable(g->hillshadePath, grid->width, grid->height);
    if (flag)
        *flag = g->hillshadeReadable;
    return 1;
}

HANDLER_EXPORT int GH_DisplayHillshade(GridRecord *grid, std::int32_t flag)
{
    ElevationGrid *g = stateOf(grid);
    // Display can be switched on only after a check has found a usable file.
    if (!g || !g->hillshadeReadable)
        return 0;
    g->displayHillshade = flag != 0;
    return 1;
}

HANDLER_EXPORT int GH_SetNameOfOptionalHillshadeFile(GridRecord *grid, const char *name)
{
    ElevationGrid *g = stateOf(grid);
    if (!g || !name)
        return 0;
    g->hillshadePath = name;
    g->hillshadeReadable = hillshadeUsable(g->hillshadePath, grid->width, grid->height);
    // A new name can turn display off but never on.
    g->displayHillshade = g->displayHillshade && g->hillshadeReadable;
    return 1;
}

HANDLER_EXPORT int GH_GetNameOfHillshadeFile(GridRecord *grid, char *destination)
{
    ElevationGrid *g = stateOf(grid);
    if (!g || !destination)
        return 0;
    // destination must hold GRID_NAME_BYTES; longer paths are truncated.
    std::snprintf(destination, GRID_NAME_BYTES, "%s", g->hillshadePath.c_str());
    return 1;
}

// Only the span's left and right are used, right exclusive: left 10 and right 20 draw 10 pixels.
HANDLER_EXPORT int RH_StartDraw(RasterRecord *raster, const GridRect *, const GridRect *span, double,
                                std::int32_t *width)
{
    ElevationGrid *g = stateOf(raster);
    if (!g || !span)
        return 0;
    GridRecord *grid = g->grid;
    if (span->left < 0 || span->right > grid->width || span->left >= span->right)
        return fail(grid, RASTER_OUTSIDE);
    try {
        if (!acquire(*g))
            return fail(grid, RASTER_BAD_FILE);
        g->spanLeft = span->left;
        g->spanWidth = span->right - span->left;
        // Three bytes per pixel; a non-empty line also marks a draw in progress, which GetLine and
        // EndDraw test.
        g->line.assign(std::size_t(g->spanWidth) * 3, 0);
        g->rowValues.resize(std::size_t(g->spanWidth));
        g->rowNoData.resize(std::size_t(g->spanWidth));
        // A hillshade that fails to load turns display off for this draw and later ones.
        if (g->displayHillshade && !loadHillshade(g->hillshadePath, grid->width, grid->height, g->hillshade))
            g->displayHillshade = false;
        if (g->source->shortValues() && g->shortColours.empty()) {
            // Every 16-bit elevation's colour, once per ramp.
            g->shortColours.resize(65536 * 3);
            for (int v = -32768; v <= 32767; ++v) {
                const std::uint32_t c = g->table.colour(v);
                std::uint8_t *out = &g->shortColours[std::size_t(v + 32768) * 3];
                out[0] = std::uint8_t(c >> 16);
                out[1] = std::uint8_t(c >> 8);
                out[2] = std::uint8_t(c);
            }
        }
    } catch (const std::bad_alloc &) {
        // Undoes the acquire so that a failed start leaves the mapping count as it was.
        release(*g);
        return fail(grid, RASTER_NO_MEMORY);
    }
    if (width)
        *width = g->spanWidth;
    raster->status = RASTER_OK;
    return 1;
}

HANDLER_EXPORT int RH_GetLine(RasterRecord *raster, int row, std::uint8_t **line, std::int16_t *zero)
{
    ElevationGrid *g = stateOf(raster);
    if (!g || g->line.empty())
        return 0;
    GridRecord *grid = g->grid;
    if (row < 0 || row >= grid->height)
        return fail(grid, RASTER_OUTSIDE);
    const int n = g->spanWidth;
    // Reads only the drawn span of the row.
    g->source->readRow(row, g->spanLeft, n, g->rowValues.data(), g->rowNoData.data());
    const std::uint8_t nullRgb[3] = {std::uint8_t(grid->nullColour >> 16), std::uint8_t(grid->nullColour >> 8),
                                     std::uint8_t(grid->nullColour)};
    const bool lookup = !g->shortColours.empty();
    // The hillshade holds whole grid rows, so the span's start is added to the row offset.
    const std::int16_t *shade = g->displayHillshade && !g->hillshade.empty()
                                    ? g->hillshade.data() + std::size_t(row) * std::size_t(grid->width) + g->spanLeft
                                    : nullptr;
    std::uint8_t *out = g->line.data();
    for (int x = 0; x < n; ++x, out += 3) {
        if (g->rowNoData[std::size_t(x)]) {
            std::memcpy(out, nullRgb, 3);
            continue;
        }
        const double v = g->rowValues[std::size_t(x)];
        if (lookup) {
            // Indexes the precomputed table by the value's integer part.
            std::memcpy(out, &g->shortColours[std::size_t(int(v) + 32768) * 3], 3);
        } else {
            const std::uint32_t c = g->table.colour(v);
            out[0] = std::uint8_t(c >> 16);
            out[1] = std::uint8_t(c >> 8);
            out[2] = std::uint8_t(c);
        }
        if (shade) {
            // The shade is added to every channel and then clamped: 250 with +20 gives 255, and 10
            // with -30 gives 0.
            const int h = shade[x];
            for (int k = 0; k < 3; ++k)
                out[k] = std::uint8_t(std::clamp(out[k] + h, 0, 255));
        }
    }
    // The returned pointer is into the handler's buffer; the next GetLine overwrites it and
    // EndDraw frees it.
    if (line)
        *line = g->line.data();
    if (zero)
        *zero = 0;
    raster->status = RASTER_OK;
    return 1;
}

HANDLER_EXPORT int RH_EndDraw(RasterRecord *raster)
{
    ElevationGrid *g = stateOf(raster);
    if (!g || g->line.empty())
        return 0;
    // Emptying line ends the draw, so later GetLine and EndDraw calls return 0; release matches
    // StartDraw's acquire.
    g->line.clear();
    g->line.shrink_to_fit();
    g->hillshade.clear();
    g->hillshade.shrink_to_fit();
    release(*g);
    return 1;
}
