/*
 * Holds the per-grid state behind the exported handler functions. openGrid creates an
 * ElevationGrid on raster->state, opens and maps the source to fill the grid and raster records,
 * takes the value range, then unmaps and builds the colour table and a 256-entry palette from the
 * module's colour file. acquire and release count the active reads and draws so the source stays
 * mapped only while at least one is running. closeGrid frees that state and the record fields
 * openGrid allocated; stateOf is how the exports reach the state, and fail records a status.
 */
#include "ElevationGrid.h"

#include "platform/Module.h"
#include "platform/RegularFile.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Packs red 254, green 255, blue 255, that is 0xFEFFFF.
constexpr std::uint32_t START_NULL_COLOUR = 254 * 65536 + 255 * 256 + 255;
// A colour file holds at most 255 short lines.
constexpr std::int64_t MAX_COLOUR_FILE_BYTES = 1 << 20;

std::string readText(const std::string &path)
{
    std::string text, error;
    // Any read failure gives empty text, which readColourFile rejects, so the default ramp is
    // used.
    return platform::readRegularFile(path, MAX_COLOUR_FILE_BYTES, text, error) ? text : std::string();
}

} // namespace

std::string moduleFile()
{
    // dladdr on this function's own address finds the shared object holding it; when the path has
    // no '/', find_last_of returns npos and npos + 1 wraps to 0, keeping the whole name.
    Dl_info info {};
    if (!dladdr(reinterpret_cast<const void *>(&moduleFile), &info) || !info.dli_fname)
        return elevationFormat().baseName;
    const std::string path = info.dli_fname;
    return path.substr(path.find_last_of('/') + 1);
}

ElevationGrid *stateOf(GridRecord *grid)
{
    // State is reached through grid->raster; a null grid or raster gives null.
    return grid && grid->raster ? static_cast<ElevationGrid *>(grid->raster->state) : nullptr;
}

ElevationGrid *stateOf(RasterRecord *raster) { return raster ? static_cast<ElevationGrid *>(raster->state) : nullptr; }

int fail(GridRecord *grid, int status)
{
    // Always returns 0, so callers can return its result as their failure value.
    if (grid && grid->raster)
        grid->raster->status = status;
    return 0;
}

// The data are mapped while any read or draw holds them.
bool acquire(ElevationGrid &g)
{
    // Maps only on the move from 0 to 1 user; a failed map leaves the count unchanged.
    if (g.users == 0) {
        std::string error;
        if (!g.source->map(error))
            return false;
    }
    ++g.users;
    return true;
}

void release(ElevationGrid &g)
{
    // Unmaps only on the move from 1 to 0; releasing at 0 does nothing.
    if (g.users > 0 && --g.users == 0)
        g.source->unmap();
}

void rebuildColours(ElevationGrid &g)
{
    GridRecord *grid = g.grid;
    g.table.build(grid->minMax[0], grid->minMax[1], grid->nullColour, grid->inflections);
    for (int i = 0; i < 256; ++i) {
        // Entry i samples minimum + range × i / 255: with 0..510, entry 128 colours the value 256.
        const double v = grid->minMax[0] + (grid->minMax[1] - grid->minMax[0]) * i / 255.0;
        const std::uint32_t c = g.table.colour(v);
        g.paletteEntries[std::size_t(3 * i)] = std::uint8_t(c >> 16);
        g.paletteEntries[std::size_t(3 * i + 1)] = std::uint8_t(c >> 8);
        g.paletteEntries[std::size_t(3 * i + 2)] = std::uint8_t(c);
    }
    // The raster's palette pointer refers into g, so it is cleared in closeGrid before g is
    // deleted.
    g.palette = PaletteRecord {PALETTE_MAGIC, 256, g.paletteEntries.data()};
    grid->raster->palette = &g.palette;
    g.shortColours.clear(); // made again at the next draw
}

int openGrid(GridRecord *grid, const char *fileName, bool forHillshade)
{
    if (!grid || !grid->raster || !fileName)
        return 0;
    try {
        auto *g = new ElevationGrid;
        // Attached before anything can fail, so closeGrid frees it even after a failed open.
        grid->raster->state = g;
        g->grid = grid;
        g->path = fileName;
        g->forHillshade = forHillshade;
        g->source = elevationFormat().make();
        std::string error;
        // Mapping is needed for valueRange; the data are unmapped again below, so nothing stays
        // mapped between reads.
        if (!g->source->open(g->path, error) || !g->source->map(error))
            return fail(grid, RASTER_BAD_FILE);
        ElevationSource &s = *g->source;
        grid->type = GRID_CONTINUOUS;
        grid->width = s.width;
        grid->height = s.height;
        std::snprintf(grid->fileName, sizeof grid->fileName, "%s", fileName);
        grid->west = s.west;
        grid->east = s.east;
        grid->south = s.south;
        grid->north = s.north;
        grid->nullTransparent = 1;
        grid->nullColour = START_NULL_COLOUR;
        // Both come from the C allocator because closeGrid releases them with free.
        grid->coordSys = strdup(s.clause.c_str());
        grid->minMax = static_cast<double *>(std::calloc(2, sizeof(double)));
        if (!grid->coordSys || !grid->minMax)
            throw std::bad_alloc();
        RasterRecord *raster = grid->raster;
        std::snprintf(raster->fileName, sizeof raster->fileName, "%s", fileName);
        raster->width = s.width;
        raster->height = s.height;
        raster->pixelKind = PIXELS_RGB;

        // Minimum and maximum, once.
        double low = 0, high = 0;
        const bool any = s.valueRange(low, high);
        // A grid with no valid values gets the range -12000..12000.
        grid->minMax[0] = any ? low : -12000;
        grid->minMax[1] = any ? high : 12000;
        s.unmap();

        const std::string colours =
            platform::moduleFolder(reinterpret_cast<const void *>(&openGrid)) + elevationFormat().baseName + ".clr";
        // The result is ignored: on failure the ramp has already been set to the default.
        readColourFile(readText(colours), grid->minMax[0], grid->minMax[1], grid->inflections);
        rebuildColours(*g);

        g->hillshadePath = hillshadePathFor(g->path);
        g->hillshadeReadable = hillshadeUsable(g->hillshadePath, grid->width, grid->height);
        // The hillshade is shown by default whenever a usable file exists.
        g->displayHillshade = g->hillshadeReadable;
        grid->raster->status = RASTER_OK;
        return 1;
    } catch (const std::bad_alloc &) {
        return fail(grid, RASTER_NO_MEMORY);
    }
}

int closeGrid(GridRecord *grid)
{
    ElevationGrid *g = stateOf(grid);
    if (g) {
        // A failed finish records a status, but the close still completes and returns 1.
        if (!g->hillshadeFile.finish())
            fail(grid, RASTER_BAD_FILE);
        // Unmaps data left mapped by reads or draws that were never ended.
        if (g->users > 0)
            g->source->unmap();
        g->palette.magic = PALETTE_FREED;
        delete g;
    }
    if (grid) {
        std::free(grid->minMax);
        std::free(grid->coordSys);
        // Nulled, so a second close frees nothing twice.
        grid->minMax = nullptr;
        grid->coordSys = nullptr;
        if (grid->raster) {
            grid->raster->state = nullptr;
            grid->raster->palette = nullptr;
        }
    }
    return 1;
}
