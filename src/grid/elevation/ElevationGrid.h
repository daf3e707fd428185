#pragma once
// What every elevation handler keeps per open grid, and the grid-side work
// its exports share: opening and closing, holding the data mapped while it
// is read or drawn, and the colours made from the grid's ramp.

#include "ColourRamp.h"
#include "ElevationSource.h"
#include "GridRecords.h"
#include "HillshadeFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ElevationGrid {
    GridRecord *grid = nullptr;
    std::unique_ptr<ElevationSource> source;
    std::string path;
    int users = 0; // reads and draws that hold the data open
    ColourTable table;
    std::array<std::uint8_t, 256 * 3> paletteEntries {};
    PaletteRecord palette {};

    std::string hillshadePath;
    bool hillshadeReadable = false;
    bool displayHillshade = false;
    bool forHillshade = false;           // opened to add hillshade
    HillshadeWriter hillshadeFile;       // being written
    std::vector<std::int16_t> hillshade; // while drawing with it

    std::vector<double> rowValues;
    std::vector<std::uint8_t> rowNoData;
    std::vector<std::uint8_t> line;
    std::vector<std::uint8_t> shortColours; // 65536 x 3 when the values are whole 16-bit numbers
    int spanLeft = 0, spanWidth = 0;
};

ElevationGrid *stateOf(GridRecord *grid);
ElevationGrid *stateOf(RasterRecord *raster);
// Records `status` as the raster's last error; returns 0 for the export to return.
int fail(GridRecord *grid, int status);
// The data are mapped while any read or draw holds them.
bool acquire(ElevationGrid &g);
void release(ElevationGrid &g);
// The colour table and the 256-entry palette made again from the grid's ramp.
void rebuildColours(ElevationGrid &g);
int openGrid(GridRecord *grid, const char *fileName, bool forHillshade);
int closeGrid(GridRecord *grid);
// The handler module's own file name ("hesquin.ghl").
std::string moduleFile();
