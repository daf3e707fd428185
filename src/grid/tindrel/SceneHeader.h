#pragma once
// The header beside a scene: its keyword lines, the values they leave
// absent, and the checks a scene passes before it is read.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tindrel {

// The largest image read. Its size must be the one its header gives.
constexpr std::int64_t MAX_IMAGE_BYTES = std::int64_t(64) << 30;

// The scene's layout as the handler reads it.
struct SceneHeader {
    std::int32_t ncols = 0, nrows = 0, nbands = 0, nbits = 0;
    std::int32_t skipBytes = 0, recordSkipBytes = 0, bandRowBytes = 0, totalRowBytes = 0;
    std::int32_t red = 0, green = 0, blue = 0; // band numbers shown as red, green and blue
};

// The keywords in the order they are tried on each line.
enum Keyword {
    KEY_NCOLS,
    KEY_NROWS,
    KEY_NBANDS,
    KEY_NBITS,
    KEY_SKIPBYTES,
    KEY_RECORDSKIPBYTES,
    KEY_BANDROWBYTES,
    KEY_TOTALROWBYTES,
    KEY_BAND_RGB,
    KEYWORD_COUNT
};

// What the lines of a header set, before defaults and checks.
struct HeaderLines {
    std::array<bool, KEYWORD_COUNT> found {};
    std::array<std::int32_t, KEY_BAND_RGB> value {};
    std::int32_t red = 0, green = 0, blue = 0;
    std::array<bool, KEY_BAND_RGB> tooLarge {}; // a value beyond 32 bits: refused
};

// Applies one line (comments included: they set nothing).
void applyHeaderLine(std::string_view line, HeaderLines &lines);

// Fills the absent values and checks the scene against an image file of
// `imageBytes` bytes; false when it is not in the format.
bool checkHeader(const HeaderLines &lines, std::int64_t imageBytes, SceneHeader &header);

// Reads the header beside `image` and checks it against the image file.
bool readSceneHeader(const std::string &image, SceneHeader &header);

} // namespace tindrel
