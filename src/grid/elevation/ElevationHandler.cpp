// The grid and raster functions every elevation handler exports. Each
// handler module links this with its own ElevationFormat.
#include "ElevationHandler.h"

#include "platform/Module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <numeric>
#include <sstream>

// Gives each entry point C linkage and default visibility, so the host finds it by its plain name
// even when the module hides its other symbols.
#define HANDLER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Packed as 0xRRGGBB like every colour here; openGrid pairs it with nullTransparent set to 1.
constexpr std::uint32_t START_NULL_COLOUR = 254 * 65536 + 255 * 256 + 255;

// Each channel is clamped to 0..255 before packing, so a colour file line with 300 -5 128 gives
// 0xFF0080 and no channel spills into the next.
std::uint32_t pack(int r, int g, int b)
{
    auto c = [](int v) { return std::uint32_t(std::clamp(v, 0, 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// dladdr on a function inside this module finds the loaded module's path, and only the part after
// the last slash is kept; with no slash, npos + 1 wraps to 0 and the whole name stays. If dladdr
// fails or gives no name, the format's base name is used.
std::string moduleFile()
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<const void *>(&moduleFile), &info) || !info.dli_fname)
        return elevationFormat().baseName;
    const std::string path = info.dli_fname;
    return path.substr(path.find_last_of('/') + 1);
}

// The per-grid state hangs off the raster record's state pointer, set by openGrid and cleared by
// closeGrid; the result is null when either record is missing.
ElevationGrid *stateOf(GridRecord *grid)
{
    return grid && grid->raster ? static_cast<ElevationGrid *>(grid->raster->state) : nullptr;
}

ElevationGrid *stateOf(RasterRecord *raster) { return raster ? static_cast<ElevationGrid *>(raster->state) : nullptr; }

// Written as `return fail(...)`, so each export reports failure as 0 while the host reads the
// cause through RH_GetLastError.
int fail(GridRecord *grid, int status)
{
    if (grid && grid->raster)
        grid->raster->status = status;
    return 0;
}

// The data are mapped while any read or draw holds them.
bool acquire(ElevationGrid &g)
{
    // Only the first holder maps the data; later callers just count, so nested reads and draws
    // share one mapping. A failed map leaves users unchanged, so no release is owed for it.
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
    // The users > 0 guard turns an extra release into a no-op instead of driving the count
    // negative; the mapping goes only when the last holder leaves.
    if (g.users > 0 && --g.users == 0)
        g.source->unmap();
}

// A hillshade file is usable when its header matches the grid and it holds
// every cell.
bool hillshadeUsable(const ElevationGrid &g)
{
    // The file holds two 32-bit ints, width then height, then one 16-bit value per cell; a 100 x
    // 50 grid needs exactly 8 + 2*100*50 = 10008 bytes, and any other size or a header for another
    // grid makes it unusable.
    const int fd = ::open(g.hillshadePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::int32_t size[2] = {};
    struct stat st {};
    const bool ok = ::pread(fd, size, sizeof size, 0) == ssize_t(sizeof size) && fstat(fd, &st) == 0 &&
                    size[0] == g.grid->width && size[1] == g.grid->height &&
                    std::uint64_t(st.st_size) == 8 + 2 * std::uint64_t(size[0]) * std::uint64_t(size[1]);
    ::close(fd);
    return ok;
}

bool loadHillshade(ElevationGrid &g)
{
    if (!hillshadeUsable(g))
        return false;
    // Values start after the 8-byte header; on a short read the buffer is emptied, so RH_GetLine
    // finds no shade rather than a partial one.
    const std::size_t cells = std::size_t(g.grid->width) * std::size_t(g.grid->height);
    g.hillshade.resize(cells);
    const int fd = ::open(g.hillshadePath.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t want = ssize_t(cells * sizeof(std::int16_t));
    const bool ok = fd >= 0 && ::pread(fd, g.hillshade.data(), std::size_t(want), 8) == want;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        g.hillshade.clear();
    return ok;
}

// The 256 palette entries sample the ramp evenly from minimum to maximum: with a range of 0..510,
// entry i takes the colour at 2*i. shortColours is dropped because it was filled from the old
// table.
void rebuildColours(ElevationGrid &g)
{
    GridRecord *grid = g.grid;
    g.table.build(grid->minMax[0], grid->minMax[1], grid->nullColour, grid->inflections);
    for (int i = 0; i < 256; ++i) {
        const double v = grid->minMax[0] + (grid->minMax[1] - grid->minMax[0]) * i / 255.0;
        const std::uint32_t c = g.table.colour(v);
        g.paletteEntries[std::size_t(3 * i)] = std::uint8_t(c >> 16);
        g.paletteEntries[std::size_t(3 * i + 1)] = std::uint8_t(c >> 8);
        g.paletteEntries[std::size_t(3 * i + 2)] = std::uint8_t(c);
    }
    // The raster points at this grid's own palette record, which stays valid until closeGrid marks
    // it freed and clears the pointer.
    g.palette = PaletteRecord {PALETTE_MAGIC, 256, g.paletteEntries.data()};
    grid->raster->palette = &g.palette;
    g.shortColours.clear(); // made again at the next draw
}

// Returns an empty string when the file cannot be opened or read, which readColourFile answers
// with the default ramp.
std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

// The state is attached to the raster before anything can fail, so closeGrid can free whatever a
// failed open left behind. Grid fields are filled only once the file has opened and mapped.
int openGrid(GridRecord *grid, const char *fileName, bool forHillshade)
{
    if (!grid || !grid->raster || !fileName)
        return 0;
    try {
        auto *g = new ElevationGrid;
        grid->raster->state = g;
        g->grid = grid;
        g->path = fileName;
        g->forHillshade = forHillshade;
        g->source = elevationFormat().make();
        std::string error;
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
        // One pass over every row finds the range of the cells with data; a grid with none falls
        // back to -12000..12000, so the ramp and palette still span a non-empty range.
        bool any = false;
        g->rowValues.resize(std::size_t(s.width));
        g->rowNoData.resize(std::size_t(s.width));
        for (int row = 0; row < s.height; ++row) {
            s.readRow(row, 0, s.width, g->rowValues.data(), g->rowNoData.data());
            for (int c = 0; c < s.width; ++c) {
                if (g->rowNoData[std::size_t(c)])
                    continue;
                const double v = g->rowValues[std::size_t(c)];
                low = any ? std::min(low, v) : v;
                high = any ? std::max(high, v) : v;
                any = true;
            }
        }
        grid->minMax[0] = any ? low : -12000;
        grid->minMax[1] = any ? high : 12000;
        // The mapping taken at open is dropped here with users still 0; later reads and draws map
        // again through acquire.
        s.unmap();

        // The colour file sits beside the module, named from the format's base name plus .clr; a
        // missing or bad file leaves the default ramp in grid->inflections.
        const std::string colours = platform::moduleFolder(reinterpret_cast<const void *>(&openGrid)) +
                                    elevationFormat().baseName + ".clr";
        readColourFile(readText(colours), grid->minMax[0], grid->minMax[1], grid->inflections);
        rebuildColours(*g);

        // The hillshade path swaps the file's extension for .mih: /data/n45.dt1 gives
        // /data/n45.mih, while a dot only in a folder name, as in /data.v2/n45, is not taken as
        // one and gives /data.v2/n45.mih.
        const std::size_t dot = g->path.find_last_of('.');
        const std::size_t slash = g->path.find_last_of('/');
        g->hillshadePath =
            (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? g->path.substr(0, dot) : g->path) +
            ".mih";
        g->hillshadeReadable = hillshadeUsable(*g);
        // Hillshade is shown from the start only when a matching file already exists.
        g->displayHillshade = g->hillshadeReadable;
        grid->raster->status = RASTER_OK;
        return 1;
    } catch (const std::bad_alloc &) {
        // Allocation failure from new, strdup or calloc ends here; whatever state was already
        // attached stays for closeGrid to free.
        return fail(grid, RASTER_NO_MEMORY);
    }
}

int closeGrid(GridRecord *grid)
{
    ElevationGrid *g = stateOf(grid);
    if (g) {
        // A hillshade file still open from GH_SetHillshade gets its width and height header only
        // here, at offset 0; until then the header reads as zeros and hillshadeUsable rejects the
        // file.
        if (g->hillshadeFile >= 0) {
            const std::int32_t size[2] = {grid->width, grid->height};
            const bool ok = ::pwrite(g->hillshadeFile, size, sizeof size, 0) == ssize_t(sizeof size);
            ::close(g->hillshadeFile);
            if (!ok)
                fail(grid, RASTER_BAD_FILE);
        }
        // A read or draw still holding the data at close has its mapping dropped here rather than
        // through release.
        if (g->users > 0)
            g->source->unmap();
        // The palette record is marked freed before its memory is deleted.
        g->palette.magic = PALETTE_FREED;
        delete g;
    }
    if (grid) {
        // coordSys and minMax came from strdup and calloc in openGrid, so they are released with
        // free and nulled, which makes a second close harmless.
        std::free(grid->minMax);
        std::free(grid->coordSys);
        grid->minMax = nullptr;
        grid->coordSys = nullptr;
        if (grid->raster) {
            grid->raster->state = nullptr;
            grid->raster->palette = nullptr;
        }
    }
    return 1;
}

} // namespace

void defaultRamp(InflectionBlock &ramp)
{
    static const struct {
        double value;
        int r, g, b;
    } DEFAULT[] = {{-1000, 0, 64, 128}, {0, 22, 65, 209},    {1, 0, 64, 0},
                   {1500, 140, 92, 72}, {4000, 128, 128, 64}, {10000, 255, 255, 255}};
    // Every slot past the six fixed inflections is zeroed.
    ramp = InflectionBlock {};
    ramp.count = 6;
    for (int i = 0; i < 6; ++i) {
        ramp.value[i] = DEFAULT[i].value;
        ramp.colour[i] = pack(DEFAULT[i].r, DEFAULT[i].g, DEFAULT[i].b);
    }
}

// The first line gives the inflection count; each later line holds a value then red, green and
// blue, and a PERCENT line before them makes the values percentages of the grid's range: with
// minimum 100 and maximum 300, 50 gives 200. Any short or bad line gives the default ramp and
// false, never a partial ramp.
bool readColourFile(const std::string &text, double minimum, double maximum, InflectionBlock &ramp)
{
    std::istringstream in(text);
    std::string line;
    short count = 0;
    if (!std::getline(in, line) || std::sscanf(line.c_str(), "%hd", &count) != 1 || count < 1) {
        defaultRamp(ramp);
        return false;
    }
    // Counts above 254 are read as 255, so at most 255 inflections are taken.
    const int n = count > 254 ? 255 : count;
    InflectionBlock read {};
    read.count = std::uint16_t(n);
    bool percent = false;
    for (int i = 0; i < n; ++i) {
        if (!std::getline(in, line)) {
            defaultRamp(ramp);
            return false;
        }
        // PERCENT is recognised only before the first inflection, and --i keeps that line from
        // using up a slot.
        if (i == 0 && !percent) {
            std::string word;
            std::istringstream(line) >> word;
            if (word == "PERCENT") {
                percent = true;
                --i;
                continue;
            }
        }
        double value = 0;
        short r = 0, g = 0, b = 0;
        if (std::sscanf(line.c_str(), "%lg %hd %hd %hd", &value, &r, &g, &b) != 4) {
            defaultRamp(ramp);
            return false;
        }
        read.value[i] = percent ? minimum + (maximum - minimum) * value / 100.0 : value;
        read.colour[i] = pack(r, g, b);
    }
    ramp = read;
    return true;
}

void ColourTable::build(double low, double high, std::uint32_t nullColourValue, const InflectionBlock &ramp)
{
    minimum = low;
    maximum = high;
    nullColour = nullColourValue;
    const int n = std::min<int>(ramp.count, MAX_INFLECTIONS);
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted stably by value, so inflections with equal values keep the order the ramp
    // gave them.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ramp.value[a] < ramp.value[b]; });
    values.clear();
    colours.clear();
    for (int i : order) {
        if (!values.empty() && values.back() == ramp.value[i])
            continue; // a value given twice keeps its first colour
        // At most 256 distinct values are kept, and colours lose any bits above the low 24.
        if (values.size() == 256)
            break;
        values.push_back(ramp.value[i]);
        colours.push_back(ramp.colour[i] & 0xFFFFFF);
    }
    lo = hi = 0;
    if (values.empty())
        return;
    // lo is the last inflection at or below the grid minimum and hi the first at or above its
    // maximum: with values 0, 100, 500, 900 and a range of 150..600, lo is 1 and hi is 3. With
    // none below, lo stays 0; with none above, hi stays last.
    const int last = int(values.size()) - 1;
    lo = 0;
    for (int k = 0; k <= last; ++k)
        if (values[std::size_t(k)] <= minimum)
            lo = k;
    hi = last;
    for (int k = last; k >= 0; --k)
        if (values[std::size_t(k)] >= maximum)
            hi = k;
}

// Values at or beyond the lo and hi inflections take their colours flat; between them each channel
// is interpolated and truncated, so halfway from 0x000000 to 0xFF0000 gives 0x7F0000. An empty
// table answers with the null colour.
std::uint32_t ColourTable::colour(double v) const
{
    if (values.empty())
        return nullColour;
    if (v <= values[std::size_t(lo)])
        return colours[std::size_t(lo)];
    if (v >= values[std::size_t(hi)])
        return colours[std::size_t(hi)];
    int k = lo;
    for (; k < hi; ++k) {
        if (v == values[std::size_t(k + 1)])
            return colours[std::size_t(k + 1)];
        if (v < values[std::size_t(k + 1)])
            break;
    }
    // A NaN elevation fails every comparison above, walks to hi and takes its colour here.
    if (k >= hi)
        return colours[std::size_t(hi)];
    const double t = (v - values[std::size_t(k)]) / (values[std::size_t(k + 1)] - values[std::size_t(k)]);
    const std::uint32_t a = colours[std::size_t(k)], b = colours[std::size_t(k + 1)];
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        out |= std::uint32_t(int(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Fills the host's info block with the module's own file name, the format description and up to 10
// extensions, stopping at the first null entry; the 4-byte copy cuts each extension to 3
// characters.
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

// A file counts as the format when a fresh source both opens its headers and maps its data; the
// source is unmapped and dropped either way.
HANDLER_EXPORT int RH_IsFormat(const char *fileName)
{
    if (!fileName)
        return 0;
    try {
        auto source = elevationFormat().make();
        std::string error;
        const bool ok = source->open(fileName, error) && source->map(error);
        source->unmap();
        return ok;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

HANDLER_EXPORT int RH_GetLastError(RasterRecord *raster) { return raster ? raster->status : 0; }

// The trailing int argument is ignored by both open paths.
HANDLER_EXPORT int GH_Open(GridRecord *grid, const char *fileName, int) { return openGrid(grid, fileName, false); }
HANDLER_EXPORT int GH_OpenToAddHillshade(GridRecord *grid, const char *fileName, int)
{
    return openGrid(grid, fileName, true);
}
HANDLER_EXPORT int GH_Close(GridRecord *grid) { return closeGrid(grid); }
HANDLER_EXPORT int GH_CloseForHillshade(GridRecord *grid) { return closeGrid(grid); }

// Each successful call is matched by one GH_EndRead; calls nest through the users count.
HANDLER_EXPORT int GH_StartRead(GridRecord *grid)
{
    ElevationGrid *g = stateOf(grid);
    if (!g)
        return 0;
    return acquire(*g) ? 1 : fail(grid, RASTER_BAD_FILE);
}

// Returns 0 without touching the count when nothing holds the data.
HANDLER_EXPORT int GH_EndRead(GridRecord *grid)
{
    ElevationGrid *g = stateOf(grid);
    if (!g || g->users == 0)
        return 0;
    release(*g);
    return 1;
}

// Reads one cell through readRow with a count of 1; either out-pointer may be null.
HANDLER_EXPORT int GH_GetContinuousCellValue(GridRecord *grid, int column, int row, double *value,
                                             std::uint8_t *noData)
{
    ElevationGrid *g = stateOf(grid);
    if (!g || g->users == 0)
        return fail(grid, RASTER_BAD_FILE); // read outside StartRead and EndRead
    if (column < 0 || row < 0 || column >= grid->width || row >= grid->height)
        return fail(grid, RASTER_OUTSIDE);
    double v = 0;
    std::uint8_t none = 0;
    g->source->readRow(row, column, 1, &v, &none);
    if (value)
        *value = v;
    if (noData)
        *noData = none;
    return 1;
}

// A draw already under way then colours through the table, since rebuildColours drops the 16-bit
// cache and only the next RH_StartDraw fills it again.
HANDLER_EXPORT int GH_SetInflections(GridRecord *grid, const InflectionBlock *block)
{
    ElevationGrid *g = stateOf(grid);
    if (!g || !block)
        return 0;
    grid->inflections = *block;
    rebuildColours(*g);
    return 1;
}

// Setting a colour also turns transparency off; the table takes the colour too, so a ramp with no
// inflections paints every cell with it.
HANDLER_EXPORT int GH_SetNullColor(GridRecord *grid, std::uint32_t colour)
{
    ElevationGrid *g = stateOf(grid);
    if (!g)
        return 0;
    grid->nullColour = colour;
    grid->nullTransparent = 0;
    rebuildColours(*g);
    return 1;
}

// Only the flag changes: the table keeps the last null colour, and RH_GetLine still writes it into
// cells with no data.
HANDLER_EXPORT int GH_SetNullTransparent(GridRecord *grid)
{
    if (!stateOf(grid))
        return 0;
    grid->nullTransparent = 1;
    return 1;
}

// The first value opens the .mih file, truncating any old one, and sizes it to header plus every
// cell. Values are clamped to 16 bits, so 40000 is stored as 32767, and written at 8 + 2*(column +
// row*width): cell (3, 2) of a 100-wide grid goes to byte 414.
HANDLER_EXPORT int GH_SetHillshade(GridRecord *grid, int column, int row, std::int32_t value)
{
    ElevationGrid *g = stateOf(grid);
    if (!g || !g->forHillshade)
        return 0; // a grid opened only to be read stores no hillshade
    if (column < 0 || row < 0 || column >= grid->width || row >= grid->height)
        return fail(grid, RASTER_OUTSIDE);
    if (g->hillshadeFile < 0) {
        g->hillshadeFile = ::open(g->hillshadePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const off_t size = off_t(8 + 2 * std::uint64_t(grid->width) * std::uint64_t(grid->height));
        if (g->hillshadeFile < 0 || ::ftruncate(g->hillshadeFile, size) != 0) {
            if (g->hillshadeFile >= 0)
                ::close(g->hillshadeFile);
            g->hillshadeFile = -1;
            return fail(grid, RASTER_BAD_FILE);
        }
    }
    const auto v = std::int16_t(std::clamp<std::int32_t>(value, -32768, 32767));
    const off_t at = off_t(8 + 2 * (std::uint64_t(column) + std::uint64_t(row) * std::uint64_t(grid->width)));
    return ::pwrite(g->hillshadeFile, &v, sizeof v, at) == ssize_t(sizeof v) ? 1 : fail(grid, RASTER_BAD_FILE);
}

// The file is checked again on each call, so a hillshade written and closed since open is found.
HANDLER_EXPORT int GH_ContainHillshade(GridRecord *grid, std::int32_t *flag)
{
    ElevationGrid *g = stateOf(grid);
    if (!g)
        return 0;
    g->hillshadeReadable = hillshadeUsable(*g);
    if (flag)
        *flag = g->hillshadeReadable;
    return 1;
}

// Only a file found usable by the last check lets display be switched either way.
HANDLER_EXPORT int GH_DisplayHillshade(GridRecord *grid, std::int32_t flag)
{
    ElevationGrid *g = stateOf(grid);
    if (!g || !g->hillshadeReadable)
        return 0;
    g->displayHillshade = flag != 0;
    return 1;
}

// The new name is checked at once, and display is kept on only when that file is usable.
HANDLER_EXPORT int GH_SetNameOfOptionalHillshadeFile(GridRecord *grid, const char *name)
{
    ElevationGrid *g = stateOf(grid);
    if (!g || !name)
        return 0;
    g->hillshadePath = name;
    g->hillshadeReadable = hillshadeUsable(*g);
    g->displayHillshade = g->displayHillshade && g->hillshadeReadable;
    return 1;
}

// Copies at most GRID_NAME_BYTES bytes with a terminating NUL, so a longer path is cut.
HANDLER_EXPORT int GH_GetNameOfHillshadeFile(GridRecord *grid, char *destination)
{
    ElevationGrid *g = stateOf(grid);
    if (!g || !destination)
        return 0;
    std::snprintf(destination, GRID_NAME_BYTES, "%s", g->hillshadePath.c_str());
    return 1;
}

// Holds the data for the whole draw and sizes the line and row buffers to the span; span->right is
// exclusive, so left 10 and right 30 give 20 pixels. The first rectangle and the double are not
// used.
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
        g->line.assign(std::size_t(g->spanWidth) * 3, 0);
        g->rowValues.resize(std::size_t(g->spanWidth));
        g->rowNoData.resize(std::size_t(g->spanWidth));
        // A hillshade that no longer loads turns display off for this and later draws.
        if (g->displayHillshade && !loadHillshade(*g))
            g->displayHillshade = false;
        if (g->source->shortValues() && g->shortColours.empty()) {
            // Every 16-bit elevation's colour, once per ramp.
            g->shortColours.resize(65536 * 3);
            // 65536 table lookups once per ramp replace one per pixel in RH_GetLine; the index is
            // value + 32768, so -32768 sits at entry 0.
            for (int v = -32768; v <= 32767; ++v) {
                const std::uint32_t c = g->table.colour(v);
                std::uint8_t *out = &g->shortColours[std::size_t(v + 32768) * 3];
                out[0] = std::uint8_t(c >> 16);
                out[1] = std::uint8_t(c >> 8);
                out[2] = std::uint8_t(c);
            }
        }
    } catch (const std::bad_alloc &) {
        // Gives back the hold, so a draw that failed does not keep the data mapped.
        release(*g);
        return fail(grid, RASTER_NO_MEMORY);
    }
    if (width)
        *width = g->spanWidth;
    raster->status = RASTER_OK;
    return 1;
}

// Works only between RH_StartDraw and RH_EndDraw, which a non-empty line buffer marks; each call
// overwrites that one buffer, so the pointer handed out holds only the latest row.
HANDLER_EXPORT int RH_GetLine(RasterRecord *raster, int row, std::uint8_t **line, std::int16_t *zero)
{
    ElevationGrid *g = stateOf(raster);
    if (!g || g->line.empty())
        return 0;
    GridRecord *grid = g->grid;
    if (row < 0 || row >= grid->height)
        return fail(grid, RASTER_OUTSIDE);
    const int n = g->spanWidth;
    g->source->readRow(row, g->spanLeft, n, g->rowValues.data(), g->rowNoData.data());
    // Cells with no data take the null colour whether or not the grid is marked transparent.
    const std::uint8_t nullRgb[3] = {std::uint8_t(grid->nullColour >> 16), std::uint8_t(grid->nullColour >> 8),
                                     std::uint8_t(grid->nullColour)};
    const bool lookup = !g->shortColours.empty();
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
            // int(v) truncates, but a 16-bit source gives whole values, so -5.0 lands at entry
            // 32763.
            std::memcpy(out, &g->shortColours[std::size_t(int(v) + 32768) * 3], 3);
        } else {
            const std::uint32_t c = g->table.colour(v);
            out[0] = std::uint8_t(c >> 16);
            out[1] = std::uint8_t(c >> 8);
            out[2] = std::uint8_t(c);
        }
        // The signed shade is added to each channel and clamped: -40 on (30, 200, 120) gives (0,
        // 160, 80).
        if (shade) {
            const int h = shade[x];
            for (int k = 0; k < 3; ++k)
                out[k] = std::uint8_t(std::clamp(out[k] + h, 0, 255));
        }
    }
    if (line)
        *line = g->line.data();
    if (zero)
        *zero = 0;
    raster->status = RASTER_OK;
    return 1;
}

// Freeing the line is what makes a later RH_GetLine or a second RH_EndDraw return 0, so each draw
// releases its hold once.
HANDLER_EXPORT int RH_EndDraw(RasterRecord *raster)
{
    ElevationGrid *g = stateOf(raster);
    if (!g || g->line.empty())
        return 0;
    g->line.clear();
    g->line.shrink_to_fit();
    g->hillshade.clear();
    g->hillshade.shrink_to_fit();
    release(*g);
    return 1;
}
