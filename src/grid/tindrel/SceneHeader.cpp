#include "SceneHeader.h"

#include "SceneText.h"

#include "platform/RegularFile.h"

#include <cstring>
#include <limits>
#include <strings.h>

namespace tindrel {

namespace {

struct KeywordRule {
    const char *name;
    bool required;
};

// clang-format off
constexpr KeywordRule KEYWORDS[KEYWORD_COUNT] = {
    {"NCOLS", true},          {"NROWS", true},          {"NBANDS", true},
    {"NBITS", true},          {"SKIPBYTES", false},     {"RECORDSKIPBYTES", false},
    {"BANDROWBYTES", false},  {"TOTALROWBYTES", false}, {"BAND_RGB", true},
};
// clang-format on

bool startsWith(std::string_view line, const char *keyword)
{
    const std::size_t n = std::strlen(keyword);
    return line.size() >= n && strncasecmp(line.data(), keyword, n) == 0;
}

// "BAND_RGB 3 2 1" and "BAND_RGB 321" say the same: below 100 the first
// field is the red band, else its three digits are red, green and blue.
void applyBandRgb(std::string_view value, HeaderLines &lines)
{
    const std::int32_t first = field(value, 1);
    if (first < 100) {
        lines.red = first;
        lines.green = field(value, 2);
        lines.blue = field(value, 3);
    } else {
        lines.red = first / 100;
        lines.green = first / 10 % 10;
        lines.blue = first % 10;
    }
}

bool bandsValid(const SceneHeader &h)
{
    if (h.nbands == 1)
        return h.red == 1 && h.green == 1 && h.blue == 1;
    auto inRange = [](std::int32_t b) { return b >= 1 && b <= 3; };
    return inRange(h.red) && inRange(h.green) && inRange(h.blue) && h.red + h.green + h.blue == 6 && h.red != h.green;
}

} // namespace

void applyHeaderLine(std::string_view line, HeaderLines &lines)
{
    if (isComment(line))
        return;
    // Every keyword is tried, and a later line wins.
    for (int k = 0; k < KEYWORD_COUNT; ++k) {
        if (!startsWith(line, KEYWORDS[k].name))
            continue;
        const std::string_view value = line.substr(std::strlen(KEYWORDS[k].name));
        lines.found[std::size_t(k)] = true;
        if (k == KEY_BAND_RGB) {
            applyBandRgb(value, lines);
            continue;
        }
        std::int32_t v = 0;
        bool digits = false;
        const bool fits = leadingInteger(value, v, digits);
        lines.value[std::size_t(k)] = v; // 0 when no digits follow
        lines.tooLarge[std::size_t(k)] = !fits;
    }
}

bool checkHeader(const HeaderLines &lines, std::int64_t imageBytes, SceneHeader &header)
{
    for (int k = 0; k < KEYWORD_COUNT; ++k) {
        if (KEYWORDS[k].required && !lines.found[std::size_t(k)])
            return false;
        if (k != KEY_BAND_RGB && lines.found[std::size_t(k)] && lines.tooLarge[std::size_t(k)])
            return false;
    }
    SceneHeader h;
    h.ncols = lines.value[KEY_NCOLS];
    h.nrows = lines.value[KEY_NROWS];
    h.nbands = lines.value[KEY_NBANDS];
    h.nbits = lines.value[KEY_NBITS];
    h.skipBytes = lines.found[KEY_SKIPBYTES] ? lines.value[KEY_SKIPBYTES] : 0;
    h.recordSkipBytes = lines.found[KEY_RECORDSKIPBYTES] ? lines.value[KEY_RECORDSKIPBYTES] : 0;
    h.red = lines.red;
    h.green = lines.green;
    h.blue = lines.blue;
    if (h.ncols <= 0 || h.nrows <= 0 || (h.nbands != 1 && h.nbands != 3) || (h.nbits != 1 && h.nbits != 8) ||
        h.skipBytes < 0 || h.recordSkipBytes < 0 || (h.nbands == 3 && h.nbits == 1) || !bandsValid(h))
        return false;

    // A band row holds the whole bytes of its pixels, as stored scenes have
    // it; a one-bit row whose width is not a multiple of eight may instead
    // keep its last pixels in one more byte, as GDAL writes it. An absent
    // row size takes the first of the two that the file's size bears out.
    const std::int64_t bits = std::int64_t(h.ncols) * h.nbits;
    const std::int64_t bandRows[2] = {h.recordSkipBytes + bits / 8, h.recordSkipBytes + (bits + 7) / 8};
    for (const std::int64_t band : bandRows) {
        const std::int64_t total = band * h.nbands;
        if ((lines.found[KEY_BANDROWBYTES] && lines.value[KEY_BANDROWBYTES] != band) ||
            (lines.found[KEY_TOTALROWBYTES] && lines.value[KEY_TOTALROWBYTES] != total))
            continue;
        // A row of no bytes (a one-bit scene narrower than a byte) has no
        // blocks to read it in.
        if (total <= 0 || total > std::numeric_limits<std::int32_t>::max())
            continue;
        if (h.skipBytes + total * h.nrows != imageBytes)
            continue;
        h.bandRowBytes = std::int32_t(band);
        h.totalRowBytes = std::int32_t(total);
        header = h;
        return true;
    }
    return false;
}

bool readSceneHeader(const std::string &image, SceneHeader &header)
{
    TextLines text(sideFileName(image, ".hdr"));
    if (!text.opened())
        return false;
    HeaderLines lines;
    std::string line;
    while (text.next(line))
        applyHeaderLine(line, lines);
    platform::RegularFile file;
    std::string error;
    if (text.failed() || !file.open(image, MAX_IMAGE_BYTES, error))
        return false;
    return checkHeader(lines, file.size(), header);
}

} // namespace tindrel
