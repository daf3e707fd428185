// Fuzzing the image handler end to end: the input is an image file, given
// to the handler by name as the map component gives it; the handler has the
// loader identify it and load its format library. A raster that opens is
// drawn in a few rectangles and ways of reading (every row, rows far apart,
// upward), and every byte of each line is read.
//
// The modules are loaded from the harness's own folder (the build's bin
// folder) and never unloaded, so that a fuzzer's counters in them stay
// valid. scripts/fuzz.sh builds it with libFuzzer; the tests replay its corpus.
#include "FuzzFiles.h"
#include "GridRecords.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Handler {
    RH_IsFormatFn isFormat = nullptr;
    int (*open)(RasterRecord *, const char *, std::int32_t) = nullptr;
    RH_StartDrawFn startDraw = nullptr;
    RH_GetLineFn getLine = nullptr;
    RH_EndDrawFn endDraw = nullptr;
    RH_CloseFn close = nullptr;
};

std::string ownFolder()
{
    char path[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string exe(path, n > 0 ? std::size_t(n) : 0);
    return exe.substr(0, exe.find_last_of('/') + 1);
}

const Handler &handler()
{
    static const Handler h = [] {
        const std::string folder = ownFolder();
        void *module = nullptr;
        for (const char *name : {"calvrex.so", "umbrast.so", "wendimar.so", "halvorne.so", "ardwell.so", "cressop.so",
                                 "ostrey.so", "rostevin.rhv"}) {
            module = ::dlopen((folder + name).c_str(), RTLD_NOW | RTLD_NODELETE);
            if (!module) {
                std::fprintf(stderr, "%s\n", ::dlerror());
                std::abort();
            }
        }
        Handler f;
        f.isFormat = reinterpret_cast<RH_IsFormatFn>(::dlsym(module, "RH_IsFormat"));
        f.open = reinterpret_cast<decltype(f.open)>(::dlsym(module, "RH_Open"));
        f.startDraw = reinterpret_cast<RH_StartDrawFn>(::dlsym(module, "RH_StartDraw"));
        f.getLine = reinterpret_cast<RH_GetLineFn>(::dlsym(module, "RH_GetLine"));
        f.endDraw = reinterpret_cast<RH_EndDrawFn>(::dlsym(module, "RH_EndDraw"));
        f.close = reinterpret_cast<RH_CloseFn>(::dlsym(module, "RH_Close"));
        if (!f.isFormat || !f.open || !f.startDraw || !f.getLine || !f.endDraw || !f.close)
            std::abort();
        return f;
    }();
    return h;
}

// Bytes of a delivered line of `width` pixels of the raster's kind.
std::size_t lineBytes(const RasterRecord &raster, int width, int bitOffset)
{
    if (raster.pixelKind == PIXELS_RGB)
        return 3 * std::size_t(width);
    if (raster.pixelKind == PIXELS_BITS)
        return (std::size_t(bitOffset) + std::size_t(width) + 7) / 8;
    return std::size_t(width);
}

void draw(const Handler &h, RasterRecord &raster, const GridRect &rect, double s, int step)
{
    std::int32_t width = 0;
    if (!h.startDraw(&raster, nullptr, &rect, s, &width))
        return;
    if (width != rect.right - rect.left)
        std::abort();
    volatile std::uint32_t sum = 0;
    const int rows = rect.bottom - rect.top;
    for (int i = 0; i < rows; i += std::abs(step)) {
        const int row = step > 0 ? rect.top + i : rect.bottom - 1 - i;
        std::uint8_t *line = nullptr;
        std::int16_t bitOffset = 0;
        if (!h.getLine(&raster, row, &line, &bitOffset))
            continue;
        if (!line || bitOffset < 0 || bitOffset > 7)
            std::abort();
        for (std::size_t b = 0, n = lineBytes(raster, width, bitOffset); b < n; ++b)
            sum = sum + line[b];
    }
    h.endDraw(&raster);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    handler();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Handler &h = handler();
    const std::string image = scratchPath("image");
    writeScratch(image, std::string_view(reinterpret_cast<const char *>(data), size));
    h.isFormat(image.c_str());
    RasterRecord raster {};
    if (!h.open(&raster, image.c_str(), 0)) {
        h.close(&raster);
        return 0;
    }
    const int w = raster.width, hgt = raster.height;
    if (w <= 0 || hgt <= 0)
        std::abort();
    // Bounded, so that a huge but valid image does not stall the fuzzer.
    if (double(w) * hgt <= 4e6) {
        std::uint32_t seed = std::uint32_t(size) * 2654435761u;
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return n > 0 ? int((seed >> 8) % std::uint32_t(n + 1)) : 0;
        };
        const int left = next(w), top = next(hgt);
        const GridRect part {left, top, left + next(w - left), top + next(hgt - top)};
        draw(h, raster, {0, 0, w, hgt}, 0, 1);
        draw(h, raster, part, 3, 3);
        draw(h, raster, part, 0, -1);
    }
    h.close(&raster);
    return 0;
}
