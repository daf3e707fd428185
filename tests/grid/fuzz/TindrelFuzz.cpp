// Fuzzing the satellite scene handler: the first byte chooses what the
// rest is (0 a header, 1 a palette file, 2 a stretch file, 3 a whole
// scene). A scene's input is its header, a NUL, its palette file, a NUL,
// its stretch file, a NUL, then the image; an empty side file is left out.
// A scene that opens is drawn in a few rectangles and ways of reading, and
// every line of each is read as the map would read it.
//
// scripts/fuzz.sh builds it with libFuzzer; the tests replay its corpus.
#include "BlockCache.h"
#include "FuzzFiles.h"
#include "SceneHeader.h"
#include "SideFiles.h"

#include <unistd.h>

#include <string>
#include <string_view>

extern "C" {
int RH_IsFormat(const char *fileName);
int RH_Open(RasterRecord *raster, const char *fileName, std::int32_t allowance);
int RH_StartDraw(RasterRecord *raster, const GridRect *second, const GridRect *rect, double s, std::int32_t *width);
int RH_GetLine(RasterRecord *raster, int row, std::uint8_t **line, std::int16_t *bitOffset);
int RH_EndDraw(RasterRecord *raster);
int RH_Close(RasterRecord *raster);
}

namespace {

// Takes the text up to the next NUL (or the end) off the front of `rest`.
std::string_view section(std::string_view &rest)
{
    const std::size_t nul = rest.find('\0');
    const std::string_view part = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    return part;
}

void parseHeader(std::string_view text)
{
    tindrel::TextLines lines(text);
    tindrel::HeaderLines header;
    std::string line;
    while (lines.next(line))
        tindrel::applyHeaderLine(line, header);
    tindrel::SceneHeader scene;
    // The size the header asks for, if it is well formed, and a few others.
    const std::int64_t skip = header.value[tindrel::KEY_SKIPBYTES];
    const std::int64_t rows = header.value[tindrel::KEY_NROWS];
    for (const std::int64_t total :
         {std::int64_t(header.value[tindrel::KEY_TOTALROWBYTES]),
          std::int64_t(header.value[tindrel::KEY_NCOLS]) * header.value[tindrel::KEY_NBANDS]})
        if (tindrel::checkHeader(header, skip + total * rows, scene))
            tindrel::planCache(scene, 200000);
    tindrel::checkHeader(header, 0, scene);
}

void drawScene(const std::string &image, std::int32_t allowance, std::uint32_t seed)
{
    RasterRecord record {};
    if (!RH_Open(&record, image.c_str(), allowance))
        return;
    const int w = record.width, h = record.height;
    // Bounded, so that a huge but valid scene does not stall the fuzzer.
    if (double(w) * h <= 4e6) {
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return n > 0 ? int((seed >> 8) % std::uint32_t(n + 1)) : 0;
        };
        const double scales[] = {0, 1e6, 0, 3};
        for (double s : scales) {
            const int left = next(w), top = next(h);
            const GridRect rect {left, top, left + next(w - left), top + next(h - top)};
            const GridRect whole {0, 0, w, h};
            for (const GridRect &r : {whole, rect}) {
                std::int32_t width = 0;
                if (!RH_StartDraw(&record, nullptr, &r, s, &width))
                    continue;
                std::uint8_t *line = nullptr;
                std::int16_t bitOffset = 0;
                volatile std::uint32_t sum = 0;
                for (int row = r.top; row < r.bottom; ++row) {
                    if (!RH_GetLine(&record, row, &line, &bitOffset))
                        continue;
                    // Every byte a line of its kind is read to.
                    const std::size_t bytes = record.pixelKind == PIXELS_RGB ? 3 * std::size_t(width)
                                              : record.pixelKind == PIXELS_BITS
                                                  ? (std::size_t(bitOffset) + std::size_t(width) + 7) / 8
                                                  : std::size_t(width);
                    for (std::size_t i = 0; i < bytes; ++i)
                        sum = sum + line[i];
                }
                RH_EndDraw(&record);
            }
        }
    }
    RH_Close(&record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int which = data[0] % 4;
    std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    switch (which) {
    case 0:
        parseHeader(rest);
        break;
    case 1: {
        tindrel::TextLines lines(rest);
        tindrel::ColourTable entries {};
        tindrel::readPalette(lines, entries);
        break;
    }
    case 2:
        for (int bands : {1, 3}) {
            tindrel::TextLines lines(rest);
            tindrel::Stretch stretch;
            if (tindrel::readStretch(lines, bands, stretch)) {
                std::uint8_t ramp[256];
                for (int b = 1; b <= bands; ++b)
                    tindrel::stretchRamp(stretch.low[std::size_t(b)], stretch.high[std::size_t(b)], ramp);
            }
        }
        break;
    default: {
        const std::int32_t allowances[] = {0, 65000, 65001, 200000, 1000000, 70000, 140000, 5000000};
        const std::int32_t allowance = allowances[data[0] / 4 % 8];
        const std::string image = scratchPath("scene.bil");
        writeScratch(scratchPath("scene.hdr"), section(rest));
        const std::string_view palette = section(rest), stretch = section(rest);
        for (const auto &[name, text] : {std::pair {"scene.clr", palette}, std::pair {"scene.stx", stretch}}) {
            if (text.empty())
                ::unlink(scratchPath(name).c_str());
            else
                writeScratch(scratchPath(name), text);
        }
        writeScratch(image, rest);
        RH_IsFormat(image.c_str());
        drawScene(image, allowance, std::uint32_t(size) * 2654435761u ^ data[0]);
        break;
    }
    }
    return 0;
}
