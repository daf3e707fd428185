// Colouring a whole 3601 x 3601 DTED level-2 tile line by line through the
// elevation handler (RH_GetLine), against gdaldem color-relief on the same
// tile with the same ramp, in one run; and GE_GetContinuousValue cells per
// second. The tile is made with gdal_translate from a synthetic surface.
//   grid_bench [runs]
#include "GridEngine.h"
#include "platform/Module.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Takes the vector by value, so sorting leaves the caller's timings untouched; for an even count
// it returns the upper of the two middle values, e.g. four timings give the one at index 2.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Output and errors are thrown away; only a zero exit status from std::system counts as success.
bool shell(const std::string &command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

} // namespace

int main(int argc, char **argv)
{
    // The argument goes through atoi and is raised to at least 1, so zero, negative or non-numeric
    // input gives one run and no timing vector is ever empty; the default is 3.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char folderTemplate[] = "/tmp/grid-bench-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates the folder.
    const std::string folder = mkdtemp(folderTemplate);
    const std::string bin = BENCH_BIN;

    // A level-2 tile at 25 N 110 E: 3601 x 3601 posts one arc-second apart.
    const int n = 3601;
    {
        // Row-major samples: a cell where (c*31 + r*17) % 1009 is 0 gets -32767, the NODATA value
        // of the header, and every other cell falls in -200..5799; e.g. r=0, c=1 gives -200 + 3 =
        // -197.
        std::vector<std::int16_t> values(std::size_t(n) * n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                values[std::size_t(r) * n + c] = std::int16_t(
                    (c * 31 + r * 17) % 1009 == 0 ? -32767 : -200 + (c * 3 + r * 5 + (c * r) % 977) % 6000);
        // Writes 2 bytes a sample in host byte order; the header below declares BYTEORDER I.
        std::ofstream(folder + "/surface.bil", std::ios::binary)
            .write(reinterpret_cast<const char *>(values.data()), std::streamsize(values.size() * 2));
        // The upper-left corner at 110 E 26 N with posts 1/3600 of a degree apart makes the 3601
        // posts span 25 N to 26 N.
        std::ofstream(folder + "/surface.hdr")
            << "BYTEORDER I\nLAYOUT BIL\nNROWS 3601\nNCOLS 3601\nNBANDS 1\nNBITS 16\n"
               "ULXMAP 110\nULYMAP 26\nXDIM 0.000277777777777778\n"
               "YDIM 0.000277777777777778\nNODATA -32767\n";
    }
    const std::string tile = folder + "/n25e110.dt2";
    // Any failure here ends the program with status 1.
    if (!shell("gdal_translate -q -of DTED -a_srs EPSG:4326 " + folder + "/surface.bil " + tile)) {
        std::fprintf(stderr, "grid_bench: gdal_translate failed (is gdal-bin installed?)\n");
        return 1;
    }
    // The handlers' default ramp, with the null colour, for gdaldem.
    std::ofstream(folder + "/ramp.txt") << "-1000 0 64 128\n0 22 65 209\n1 0 64 0\n1500 140 92 72\n"
                                           "4000 128 128 64\n10000 255 255 255\nnv 254 255 255\n";

    platform::Module engine(bin + "/quarnid.so");
    auto open = engine.function<int (*)(const char16_t *, int, GridRecord **)>("GE_OpenGrid");
    auto close = engine.function<int (*)(GridRecord **)>("GE_CloseGrid");
    auto value = engine.function<int (*)(GridRecord *, int, int, double *, std::uint8_t *)>("GE_GetContinuousValue");
    auto startRead = engine.function<int (*)(GridRecord *)>("GE_StartRead");
    auto endRead = engine.function<int (*)(GridRecord *)>("GE_EndRead");
    // Stops with status 1 when GE_OpenGrid, GE_CloseGrid or GE_GetContinuousValue is not found.
    if (!open || !close || !value) {
        std::fprintf(stderr, "grid_bench: cannot load the engine from %s\n", bin.c_str());
        return 1;
    }
    // Widens each byte to a char16_t, which keeps the ASCII path built above.
    const std::u16string name(tile.begin(), tile.end());
    GridRecord *grid = nullptr;
    // Opening counts as done only when GE_OpenGrid returns 1 and sets a grid.
    if (open(name.c_str(), 0, &grid) != 1 || !grid) {
        std::fprintf(stderr, "grid_bench: the engine does not open %s\n", tile.c_str());
        return 1;
    }
    RasterRecord *raster = grid->raster;

    // One whole colouring, optionally writing the lines out as gdaldem does.
    auto colour = [&](FILE *out) {
        GridRect span {0, 0, grid->width, grid->height};
        std::int32_t width = 0;
        // The handler reports the line width in pixels; each line is written as that many 3-byte
        // RGB pixels.
        raster->rh.RH_StartDraw(raster, nullptr, &span, 0, &width);
        std::uint8_t *line = nullptr;
        std::int16_t zero = 0;
        for (int row = 0; row < grid->height; ++row) {
            // The handler sets `line` for each row; it is only read here, never freed.
            raster->rh.RH_GetLine(raster, row, &line, &zero);
            if (out)
                std::fwrite(line, 3, std::size_t(width), out);
        }
        raster->rh.RH_EndDraw(raster);
    };
    // Four timings a run: in memory, written to a file, gdaldem, and the bare start of a GDAL
    // program.
    std::vector<double> ours, oursWritten, gdaldem, gdalStart;
    for (int i = 0; i < runs; ++i) {
        auto t = Clock::now();
        colour(nullptr);
        ours.push_back(seconds(t));
        t = Clock::now();
        FILE *out = std::fopen((folder + "/ours.rgb").c_str(), "wb");
        colour(out);
        std::fclose(out);
        oursWritten.push_back(seconds(t));
        t = Clock::now();
        // Timed as a whole process, so it includes GDAL's start-up, which the gdalinfo --version
        // call below measures on its own.
        shell("gdaldem color-relief -q -of ENVI " + tile + " " + folder + "/ramp.txt " + folder + "/gdaldem.raw");
        gdaldem.push_back(seconds(t));
        t = Clock::now();
        shell("gdalinfo --version");
        gdalStart.push_back(seconds(t));
    }
    std::printf("3601 x 3601 DTED level 2, coloured line by line (median of %d runs)\n", runs);
    std::printf("  RH_GetLine, lines kept in memory      %8.1f ms\n", median(ours) * 1e3);
    std::printf("  RH_GetLine, lines written to a file   %8.1f ms\n", median(oursWritten) * 1e3);
    std::printf("  gdaldem color-relief (raw output)     %8.1f ms  (of which %.1f ms starting a GDAL program)\n",
                median(gdaldem) * 1e3, median(gdalStart) * 1e3);
    // Above 1 means gdaldem took longer than the engine did while writing its lines.
    std::printf("  gdaldem / ours, both writing          %8.2f x\n", median(gdaldem) / median(oursWritten));

    // The cell loop runs between GE_StartRead and GE_EndRead.
    startRead(grid);
    auto t = Clock::now();
    double sum = 0;
    std::uint8_t none = 0;
    for (int r = 0; r < grid->height; ++r)
        for (int c = 0; c < grid->width; ++c) {
            double v = 0;
            value(grid, c, r, &v, &none);
            // Summing every value and printing the total gives the reads an observable result.
            sum += v;
        }
    const double s = seconds(t);
    endRead(grid);
    // Cells a second = width * height / seconds / 1e6; e.g. 12,967,201 cells in 0.5 s gives about
    // 25.9 million.
    std::printf("GE_GetContinuousValue: %.1f million cells a second (checksum %.0f)\n",
                double(grid->width) * grid->height / s / 1e6, sum);
    close(&grid);
    // Removes the tile, the ramp and the output files along with the folder.
    shell("rm -rf " + folder);
    return 0;
}
