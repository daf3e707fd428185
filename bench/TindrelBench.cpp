// Reading every row of a 10,000 x 10,000 three-band scene (300 MB) as
// red-green-blue lines: through the scene handler's RH_GetLine, in blocks
// and directly, against GDAL's EHdr driver reading the same file through
// its C API, one pixel-interleaved row at a time (GDALDatasetRasterIO),
// which is the same work: the same bytes in, the same lines out. Both get
// the same memory, once 16 MiB and once enough for the whole scene (GDAL
// keeps blocks in its cache as the handler keeps them in its own), and both
// read once before they are timed, so the file is in the page cache.
//   tindrel_bench [runs]
#include "GridRecords.h"
#include "platform/Module.h"

#ifdef HAVE_GDAL
#include <gdal.h>
#endif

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

constexpr int SIDE = 10000;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Handler {
    platform::Module module;
    RH_OpenFn open;
    RH_StartDrawFn startDraw;
    RH_GetLineFn getLine;
    RH_EndDrawFn endDraw;
    RH_CloseFn close;
    explicit Handler(const std::string &path)
        : module(path), open(module.function<RH_OpenFn>("RH_Open")),
          startDraw(module.function<RH_StartDrawFn>("RH_StartDraw")),
          getLine(module.function<RH_GetLineFn>("RH_GetLine")), endDraw(module.function<RH_EndDrawFn>("RH_EndDraw")),
          close(module.function<RH_CloseFn>("RH_Close"))
    {}
};

// Every row through RH_GetLine; a checksum of what the lines hold.
double readOurs(const Handler &h, RasterRecord &record, double s, unsigned &checksum)
{
    const auto t = Clock::now();
    const GridRect all {0, 0, SIDE, SIDE};
    std::int32_t width = 0;
    if (!h.startDraw(&record, nullptr, &all, s, &width))
        return -1;
    std::uint8_t *line = nullptr;
    std::int16_t bitOffset = 0;
    for (int row = 0; row < SIDE; ++row) {
        if (!h.getLine(&record, row, &line, &bitOffset))
            return -1;
        checksum += line[row % (3 * SIDE)];
    }
    h.endDraw(&record);
    return seconds(t);
}

#ifdef HAVE_GDAL
double readGdal(GDALDatasetH dataset, std::vector<std::uint8_t> &line, unsigned &checksum)
{
    const auto t = Clock::now();
    int bands[3] = {1, 2, 3};
    for (int row = 0; row < SIDE; ++row) {
        if (GDALDatasetRasterIO(dataset, GF_Read, 0, row, SIDE, 1, line.data(), SIDE, 1, GDT_Byte, 3, bands, 3,
                                3 * SIDE, 1) != CE_None)
            return -1;
        checksum += line[std::size_t(row % (3 * SIDE))];
    }
    return seconds(t);
}
#endif

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char folderTemplate[] = "/tmp/tindrel-bench-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const std::string scene = folder + "/scene.bil";
    // The 300 MB go whichever way the program ends.
    struct Cleanup {
        std::string folder;
        ~Cleanup()
        {
            std::remove((folder + "/scene.bil").c_str());
            std::remove((folder + "/scene.hdr").c_str());
            ::rmdir(folder.c_str());
        }
    } cleanup {folder};
    {
        std::ofstream out(scene, std::ios::binary);
        std::vector<char> row(3 * SIDE);
        for (int r = 0; r < SIDE; ++r) {
            for (int i = 0; i < 3 * SIDE; ++i)
                row[std::size_t(i)] = char((i * 7 + r * 13) ^ (i >> 5));
            out.write(row.data(), std::streamsize(row.size()));
        }
        // GDAL's EHdr driver reads this header as well and passes over the
        // keyword of ours it does not know.
        std::ofstream(folder + "/scene.hdr") << "NCOLS 10000\nNROWS 10000\nNBANDS 3\nNBITS 8\nLAYOUT BIL\n"
                                                "BAND_RGB 1 2 3\n";
    }

    Handler h(std::string(BENCH_BIN) + "/tindrel.rhd");
    if (!h.open || !h.startDraw || !h.getLine || !h.endDraw || !h.close) {
        std::fprintf(stderr, "tindrel_bench: cannot load %s/tindrel.rhd\n", BENCH_BIN);
        return 1;
    }
    std::printf("10,000 x 10,000 x 3 bands (300 MB), every row as a red-green-blue line, the scene in the page\n"
                "cache; median of %d runs, taken in turn so that whatever else the machine does falls on each\n",
                runs);
#ifdef HAVE_GDAL
    GDALAllRegister();
#endif
    unsigned checksum = 0;
    const double megabytes = 3.0 * SIDE * SIDE / 1e6;
    auto report = [&](const char *what, const std::vector<double> &times) {
        std::printf("    %-36s %8.1f ms  %7.0f MB/s\n", what, median(times) * 1e3, megabytes / median(times));
    };
    // The same memory for both: our allowance and GDAL's block cache.
    const struct {
        const char *title;
        std::int32_t allowance;
        long long gdalCache;
    } budgets[] = {
        {"each within 16 MiB (our allowance, GDAL's block cache)", 16 << 20, 16 << 20},
        {"each holding the whole scene (allowance 400 MB, GDAL's cache 1 GiB)", 400000000, 1LL << 30},
    };
    for (const auto &budget : budgets) {
        RasterRecord record {};
        if (!h.open(&record, scene.c_str(), budget.allowance)) {
            std::fprintf(stderr, "tindrel_bench: the handler does not open the scene (status %d)\n", record.status);
            return 1;
        }
        std::vector<double> blocks, direct, gdal;
        readOurs(h, record, 0, checksum); // a first reading fills what may be held
#ifdef HAVE_GDAL
        GDALSetCacheMax64(budget.gdalCache);
        GDALDatasetH dataset = GDALOpen(scene.c_str(), GA_ReadOnly);
        if (!dataset) {
            std::fprintf(stderr, "tindrel_bench: GDAL does not open the scene\n");
            return 1;
        }
        std::vector<std::uint8_t> line(3 * std::size_t(SIDE));
        readGdal(dataset, line, checksum);
#endif
        for (int i = 0; i < runs; ++i) {
            blocks.push_back(readOurs(h, record, 0, checksum));
            direct.push_back(readOurs(h, record, 1e6, checksum));
#ifdef HAVE_GDAL
            gdal.push_back(readGdal(dataset, line, checksum));
#endif
        }
        h.close(&record);
        std::printf("  %s\n", budget.title);
        report("RH_GetLine in blocks", blocks);
        report("RH_GetLine directly", direct);
#ifdef HAVE_GDAL
        GDALClose(dataset);
        report("GDAL, GDALDatasetRasterIO row by row", gdal);
        std::printf("    %-36s %8.2f x  (goal >= 1)\n", "GDAL / ours in blocks", median(gdal) / median(blocks));
#else
        std::printf("    GDAL: not measured (this build lacks GDAL's development files, libgdal-dev)\n");
#endif
    }
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("  machine load %.2f %.2f %.2f on %ld processors (checksum %u)\n", load[0], load[1], load[2],
                    sysconf(_SC_NPROCESSORS_ONLN), checksum);
    return 0;
}
