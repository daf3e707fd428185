/*
 * Reads a colour ramp from text made of a count line, an optional PERCENT line, then "value r g b"
 * lines, and falls back to a fixed six-point default whenever the text does not parse.
 * ColourTable::build sorts the inflections, drops repeated values and finds lo and hi, the
 * inflections that bracket the grid's minimum and maximum. colour clamps an elevation to that span
 * and blends linearly between neighbouring inflections, channel by channel. build must run before
 * colour, and again whenever the range or the ramp changes.
 */
#include "ColourRamp.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <sstream>

std::uint32_t packColour(int r, int g, int b)
{
    // Each part is clamped before shifting, so 300 packs as 255 and -5 as 0; packColour(22, 65,
    // 209) is 0x1641D1.
    auto c = [](int v) { return std::uint32_t(std::clamp(v, 0, 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

void defaultRamp(InflectionBlock &ramp)
{
    static const struct {
        double value;
        int r, g, b;
        // clang-format off
    } DEFAULT[] = {{-1000, 0, 64, 128}, {0, 22, 65, 209},    {1, 0, 64, 0},
                   {1500, 140, 92, 72}, {4000, 128, 128, 64}, {10000, 255, 255, 255}};
    // clang-format on
    ramp = InflectionBlock {};
    ramp.count = 6;
    for (int i = 0; i < 6; ++i) {
        ramp.value[i] = DEFAULT[i].value;
        ramp.colour[i] = packColour(DEFAULT[i].r, DEFAULT[i].g, DEFAULT[i].b);
    }
}

bool readColourFile(const std::string &text, double minimum, double maximum, InflectionBlock &ramp)
{
    std::istringstream in(text);
    std::string line;
    short count = 0;
    // Empty text, a non-numeric first line or a count below 1 all give the default ramp and false.
    if (!std::getline(in, line) || std::sscanf(line.c_str(), "%hd", &count) != 1 || count < 1) {
        defaultRamp(ramp);
        return false;
    }
    // Counts up to 254 stay as they are, and anything larger becomes 255; 1000 reads 255 lines.
    const int n = count > 254 ? 255 : count;
    InflectionBlock read {};
    read.count = std::uint16_t(n);
    bool percent = false;
    for (int i = 0; i < n; ++i) {
        if (!std::getline(in, line)) {
            defaultRamp(ramp);
            return false;
        }
        if (i == 0 && !percent) {
            std::string word;
            std::istringstream(line) >> word;
            if (word == "PERCENT") {
                percent = true;
                // PERCENT is recognised only before the first inflection; stepping i back keeps
                // slot 0 for the next line, so the count does not include the PERCENT line.
                --i;
                continue;
            }
        }
        double value = 0;
        short r = 0, g = 0, b = 0;
        // All four fields are required, and one bad line rejects the whole file, not only that
        // entry.
        if (std::sscanf(line.c_str(), "%lg %hd %hd %hd", &value, &r, &g, &b) != 4) {
            defaultRamp(ramp);
            return false;
        }
        // Percent values map onto the grid's range: with minimum 100 and maximum 500, a value of
        // 25 becomes 100 + 400 × 25 / 100 = 200.
        read.value[i] = percent ? minimum + (maximum - minimum) * value / 100.0 : value;
        read.colour[i] = packColour(r, g, b);
    }
    // ramp is overwritten only after every line has parsed.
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
    // The stable sort keeps file order among equal values, which is what lets the duplicate skip
    // below keep the first one listed.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ramp.value[a] < ramp.value[b]; });
    values.clear();
    colours.clear();
    for (int i : order) {
        if (!values.empty() && values.back() == ramp.value[i])
            continue; // a value given twice keeps its first colour
        if (values.size() == 256)
            break;
        values.push_back(ramp.value[i]);
        // The mask drops any bits above the 24 colour bits.
        colours.push_back(ramp.colour[i] & 0xFFFFFF);
    }
    lo = hi = 0;
    if (values.empty())
        return;
    const int last = int(values.size()) - 1;
    // lo is the last inflection at or below the minimum (0 if none), and hi the first at or above
    // the maximum (the last if none); with the default ramp and a range of 5..3000, lo is 2 (value
    // 1) and hi is 4 (value 4000).
    lo = 0;
    for (int k = 0; k <= last; ++k)
        if (values[std::size_t(k)] <= minimum)
            lo = k;
    hi = last;
    for (int k = last; k >= 0; --k)
        if (values[std::size_t(k)] >= maximum)
            hi = k;
}

std::uint32_t ColourTable::colour(double v) const
{
    if (values.empty())
        return nullColour;
    // Values outside lo..hi take the end colour, so inflections beyond the grid's range never
    // show.
    if (v <= values[std::size_t(lo)])
        return colours[std::size_t(lo)];
    if (v >= values[std::size_t(hi)])
        return colours[std::size_t(hi)];
    int k = lo;
    // Finds the segment k..k+1 that holds v; an exact hit on an inflection returns its colour
    // directly.
    for (; k < hi; ++k) {
        if (v == values[std::size_t(k + 1)])
            return colours[std::size_t(k + 1)];
        if (v < values[std::size_t(k + 1)])
            break;
    }
    if (k >= hi)
        return colours[std::size_t(hi)];
    // Between 1 (0,64,0) and 1500 (140,92,72), v = 750.5 gives t = 749.5 / 1499 = 0.5, hence red
    // 70, green 78, blue 36; the conversion to int truncates.
    const double t = (v - values[std::size_t(k)]) / (values[std::size_t(k + 1)] - values[std::size_t(k)]);
    const std::uint32_t a = colours[std::size_t(k)], b = colours[std::size_t(k + 1)];
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        out |= std::uint32_t(int(ca + (cb - ca) * t)) << shift;
    }
    return out;
}
