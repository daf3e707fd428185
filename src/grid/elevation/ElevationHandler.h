#pragma once
// What every elevation handler keeps per grid, and the colour rules they
// share: the ramp from the colour file, the colour table with its lo and hi
// inflections, and the hillshade offsets.

#include "ElevationSource.h"
#include "GridRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The ramp of a grid, sorted, with the inflections that bound its values.
struct ColourTable {
    double minimum = 0, maximum = 0;
    std::uint32_t nullColour = 0;
    std::vector<double> values;
    std::vector<std::uint32_t> colours;
    int lo = 0, hi = 0;

    void build(double minimum, double maximum, std::uint32_t nullColour, const InflectionBlock &ramp);
    // The colour of an elevation (0xRRGGBB), interpolated between inflections.
    std::uint32_t colour(double v) const;
};

// The ramp of a colour file (`text`), for a grid of that minimum and
// maximum; false when the file does not read, and `ramp` is then the
// default one.
bool readColourFile(const std::string &text, double minimum, double maximum, InflectionBlock &ramp);
void defaultRamp(InflectionBlock &ramp);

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
    bool forHillshade = false; // opened to add hillshade
    int hillshadeFile = -1;    // being written
    std::vector<std::int16_t> hillshade; // while drawing with it

    std::vector<double> rowValues;
    std::vector<std::uint8_t> rowNoData;
    std::vector<std::uint8_t> line;
    std::vector<std::uint8_t> shortColours; // 65536 x 3 when the values are whole 16-bit numbers
    int spanLeft = 0, spanWidth = 0;
};
