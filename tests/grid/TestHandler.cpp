// A small grid handler for the engine's tests, built several times over:
//   TEST_ACCEPTS 'A'   answers "mine" for files that begin with that letter
//                      (or with '*');
//   TEST_NO_IS_FORMAT  leaves RH_IsFormat out, so the engine must pass it over;
//   TEST_WRITER        can create grids, and logs every write beside the grid
//                      file ("<grid file>.log").
// Its grids are 7 x 5 and cell (c, r) holds c x 10 + r.
#include "GridRecords.h"
#include "GridText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Gives each entry point C linkage and default visibility, so it is exported under its plain,
// unmangled name even when the library is built with hidden visibility.
#define EXPORT extern "C" __attribute__((visibility("default")))

#ifndef TEST_ACCEPTS
// Another letter can be passed at build time with -D, so copies of this handler built side by side
// each claim different files.
#define TEST_ACCEPTS 'A'
#endif

// The record is zeroed first, so every field not set below, unused extension slots included, reads
// as 0 or empty.
EXPORT int RH_Identify(HandlerInfo *info)
{
    *info = HandlerInfo {};
    info->version = HANDLER_VERSION;
    // The name carries the accepted letter, e.g. "test-A", which tells the builds apart.
    std::snprintf(info->name, sizeof info->name, "test-%c", TEST_ACCEPTS);
    std::snprintf(info->description, sizeof info->description, "Test Grid");
    info->extensionCount = 1;
    // Writes "tst" and its terminator, so the slot must hold at least four characters.
    std::snprintf(info->extensions[0], 4, "tst");
    return 1;
}

#ifndef TEST_NO_IS_FORMAT
// Claims a file by its first byte alone: "A..." in the default build, "*..." in any build.
EXPORT int RH_IsFormat(const char *fileName)
{
    FILE *f = std::fopen(fileName, "rb");
    if (!f)
        return 0;
    // A missing file has already returned 0; an empty one gives EOF here, which equals neither
    // letter, so it is not claimed.
    const int first = std::fgetc(f);
    std::fclose(f);
    return first == TEST_ACCEPTS || first == '*';
}
#endif

// These accept any arguments and report success without touching them.
EXPORT int RH_StartDraw(RasterRecord *, const GridRect *, const GridRect *, double, std::int32_t *) { return 1; }
EXPORT int RH_EndDraw(RasterRecord *) { return 1; }
EXPORT int RH_GetLine(RasterRecord *, int, std::uint8_t **, std::int16_t *) { return 1; }

// Opens only files of at least two bytes, so a one-byte file fails just as a missing one does.
// Every grid that opens gets the same fixed description, and grid->raster must point at a record,
// since its status is written.
EXPORT int GH_Open(GridRecord *grid, const char *fileName, int)
{
    // A file whose second byte is '!' fails to open.
    FILE *f = std::fopen(fileName, "rb");
    char head[2] = {};
    // Short-circuiting keeps fread from running on a null handle and the byte check from looking
    // at an unfilled buffer.
    const bool ok = f && std::fread(head, 1, 2, f) == 2 && head[1] != '!';
    if (f)
        std::fclose(f);
    if (!ok)
        return 0;
    grid->type = GRID_CONTINUOUS;
    grid->width = 7;
    grid->height = 5;
    std::snprintf(grid->fileName, sizeof grid->fileName, "%s", fileName);
    grid->coordSys = strdup("CoordSys Earth Projection 1, 104");
    grid->west = 110;
    grid->east = 111;
    grid->south = 25;
    grid->north = 26;
    // calloc leaves minMax[0] at 0; 64 is the largest cell value, at column 6, row 4 (6 x 10 + 4).
    // This buffer and coordSys are heap blocks that GH_Close frees.
    grid->minMax = static_cast<double *>(std::calloc(2, sizeof(double)));
    grid->minMax[1] = 64;
    grid->raster->status = 99; // the engine clears it on success
    return 1;
}

// Nulling the pointers after freeing makes a second close harmless, since free(nullptr) does
// nothing.
EXPORT int GH_Close(GridRecord *grid)
{
    std::free(grid->coordSys);
    std::free(grid->minMax);
    grid->coordSys = nullptr;
    grid->minMax = nullptr;
    return 1;
}

EXPORT int GH_StartRead(GridRecord *) { return 1; }
EXPORT int GH_EndRead(GridRecord *) { return 1; }
// The whole block is copied, so the class names GH_CreateClassifiedGrid reads later come from this
// copy, not from the caller's.
EXPORT int GH_SetInflections(GridRecord *grid, const InflectionBlock *block)
{
    grid->inflections = *block;
    return 1;
}
EXPORT int GH_SetNullColor(GridRecord *, std::uint32_t) { return 1; }
EXPORT int GH_SetNullTransparent(GridRecord *) { return 1; }
// Out-of-range cells return 0 and leave *value and *noData untouched; e.g. (3, 2) gives 32, while
// (7, 0) is refused because columns run 0 to 6.
EXPORT int GH_GetContinuousCellValue(GridRecord *grid, int column, int row, double *value, std::uint8_t *noData)
{
    if (column < 0 || row < 0 || column >= grid->width || row >= grid->height)
        return 0;
    *value = column * 10 + row;
    *noData = 0;
    return 1;
}

#ifdef TEST_WRITER
namespace {

std::string logName(GridRecord *grid)
{
    return gridtext::toUtf8(reinterpret_cast<const char16_t *>(grid->fileName), GRID_NAME_UNITS) + ".log";
}

// The file is opened in append mode for each line, so lines pile up in call order and a log from
// an earlier run is extended, not replaced; if the file cannot be opened, the line is dropped.
void log(GridRecord *grid, const std::string &line)
{
    if (FILE *f = std::fopen(logName(grid).c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// The match can fall anywhere in the log path, directory included, so any grid whose path contains
// "refuse" makes both create calls return 0.
bool refused(GridRecord *grid) { return logName(grid).find("refuse") != std::string::npos; }

} // namespace

// The line is logged before the refusal check, so a refused grid still leaves it; e.g. a 120 x 80
// grid logs "create 120x80 " followed by its coordinate system text.
EXPORT int GH_CreateContinuousGrid(GridRecord *grid)
{
    log(grid, "create " + std::to_string(grid->width) + "x" + std::to_string(grid->height) + " " +
                  gridtext::toUtf8(static_cast<const char16_t *>(grid->coordSys)));
    return !refused(grid);
}

// Each class name gets a leading space, so classes "a" and "b" log "classes a b" and no classes
// log just "classes".
EXPORT int GH_CreateClassifiedGrid(GridRecord *grid)
{
    std::string names;
    for (int i = 0; i < grid->inflections.count; ++i)
        names += " " + gridtext::toUtf8(grid->inflections.className[i]);
    log(grid, "classes" + names);
    return !refused(grid);
}

// Cells are not stored; the log is the only record of what was written.
EXPORT int GH_WriteNullCell(GridRecord *grid, int column, int row)
{
    log(grid, "null " + std::to_string(column) + " " + std::to_string(row));
    return 1;
}

// std::to_string prints a double with six decimals, so 2.5 at cell (1, 0) logs "value 1 0
// 2.500000".
EXPORT int GH_WriteContinuousCellValue(GridRecord *grid, int column, int row, double value)
{
    log(grid, "value " + std::to_string(column) + " " + std::to_string(row) + " " + std::to_string(value));
    return 1;
}

EXPORT int GH_WriteClassifiedCellValue(GridRecord *grid, int column, int row, std::int32_t value)
{
    log(grid, "class " + std::to_string(column) + " " + std::to_string(row) + " " + std::to_string(value));
    return 1;
}

// Both kinds of grid log the same "close" line, so the log alone does not tell which close was
// called.
EXPORT int GH_CloseContinuousGrid(GridRecord *grid)
{
    log(grid, "close");
    return 1;
}

EXPORT int GH_CloseClassifiedGrid(GridRecord *grid)
{
    log(grid, "close");
    return 1;
}

// The first argument is ignored; "tgd" and its terminator take four char16_t units of destination.
EXPORT int GH_GetDefaultFileExtension(int, char16_t *destination)
{
    gridtext::copy16(destination, u"tgd", 4);
    return 1;
}
#endif
