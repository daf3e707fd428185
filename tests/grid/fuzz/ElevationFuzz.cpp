// Fuzzing the elevation readers' open paths: the first byte chooses the
// reader (0 DTED, 1 USGS DEM, 2 30-arc-second tile, 3 colour file), the
// rest is the file. A tile's input is its header text, a NUL, then its data.
// Every cell of a grid that opens is read, as a draw would read it.
//
// scripts/fuzz.sh builds it with libFuzzer; the tests replay its corpus.
#include "ElevationGrid.h"
#include "FuzzFiles.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

const ElevationFormat &elevationFormat()
{
    static const ElevationFormat format {"fuzz", "Fuzz Grid", {"dt0"}, makeDtedSource};
    return format;
}

namespace {

void write(const std::string &path, const std::uint8_t *data, std::size_t size)
{
    writeScratch(path, std::string_view(reinterpret_cast<const char *>(data), size));
}

void readEverything(ElevationSource &source, const std::string &path)
{
    std::string error;
    if (!source.open(path, error) || !source.map(error))
        return;
    // Bounded, so that a huge but valid grid does not stall the fuzzer.
    if (double(source.width) * source.height <= 4e6) {
        std::vector<double> values(std::size_t(source.width));
        std::vector<std::uint8_t> none(std::size_t(source.width));
        for (int row = 0; row < source.height; ++row)
            source.readRow(row, 0, source.width, values.data(), none.data());
    }
    source.unmap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int which = data[0] % 4;
    ++data;
    --size;
    switch (which) {
    case 0: {
        const std::string path = scratchPath("grid.dt0");
        write(path, data, size);
        readEverything(*makeDtedSource(), path);
        break;
    }
    case 1: {
        const std::string path = scratchPath("grid.dem");
        write(path, data, size);
        readEverything(*makeUsgsDemSource(), path);
        break;
    }
    case 2: {
        const auto *nul = static_cast<const std::uint8_t *>(std::memchr(data, 0, size));
        const std::size_t header = nul ? std::size_t(nul - data) : size;
        write(scratchPath("tile.hdr"), data, header);
        const std::size_t rest = nul ? size - header - 1 : 0;
        write(scratchPath("tile.bil"), nul ? nul + 1 : data, rest);
        readEverything(*makeGtopo30Source(), scratchPath("tile.bil"));
        break;
    }
    default: {
        InflectionBlock ramp {};
        readColourFile(std::string(reinterpret_cast<const char *>(data), size), -100, 9000, ramp);
        ColourTable table;
        table.build(-100, 9000, 0, ramp);
        for (double v = -200; v <= 9100; v += 97)
            table.colour(v);
        break;
    }
    }
    return 0;
}
