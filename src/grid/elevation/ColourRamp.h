#pragma once
// The colours of an elevation grid: the ramp a colour file gives (or the
// default one), and the table that colours an elevation from it between
// the inflections that bound the grid's values.

#include "GridRecords.h"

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

// red x 65536 + green x 256 + blue, each part clamped to 0..255.
std::uint32_t packColour(int r, int g, int b);
