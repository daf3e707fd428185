/*
 * Supplies the default value range for any source: every row is read while the data are mapped,
 * cells flagged as holding no data are skipped, and the whole grid is scanned.
 */
#include "ElevationSource.h"

#include <algorithm>
#include <vector>

bool ElevationSource::valueRange(double &low, double &high) const
{
    std::vector<double> values(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> noData(static_cast<std::size_t>(width));
    bool any = false;
    for (int row = 0; row < height; ++row) {
        readRow(row, 0, width, values.data(), noData.data());
        for (int c = 0; c < width; ++c) {
            if (noData[std::size_t(c)])
                continue;
            const double v = values[std::size_t(c)];
            // The first cell with data seeds both bounds.
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
    }
    return any;
}
