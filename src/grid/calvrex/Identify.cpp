// The identification table, tried in order; the first match names the
// library. Each test looks only at the first 20 bytes.
#include "calvrex/Identify.h"

#include <cstring>

namespace {

// Either byte-order mark, "II" or "MM", followed by 42 written in that same byte order.
bool isTiff(const std::uint8_t *h)
{
    return std::memcmp(h, "II\x2A\x00", 4) == 0 || std::memcmp(h, "MM\x00\x2A", 4) == 0;
}

bool isGif(const std::uint8_t *h) { return std::memcmp(h, "GIF8", 4) == 0; }

bool isPcx(const std::uint8_t *h)
{
    // The first four bytes read as a little-endian word for the second test; the first test wants
    // byte 0 equal to 10, byte 1 at most 5, byte 2 exactly 1 and byte 3 at most 16.
    const std::uint32_t word =
        std::uint32_t(h[0]) | std::uint32_t(h[1]) << 8 | std::uint32_t(h[2]) << 16 | std::uint32_t(h[3]) << 24;
    return (h[0] == 10 && h[1] <= 5 && h[2] == 1 && h[3] <= 16) || word == 0x3ADE68B1; // the second: multi-page
}

bool isBmp(const std::uint8_t *h) { return (h[0] == 'B' && h[1] == 'M') || (h[0] == 'B' && h[1] == 'A'); }

// FF D8 and then FF, whose following byte needs one of its top three bits set: E0 or DB pass, 1F
// fails.
bool isJpeg(const std::uint8_t *h) { return h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF && (h[3] & 0xE0) != 0; }

// With no fixed signature, the header must be self-consistent: colour-map type 0 or 1, a listed
// image type, colour-map bytes 3 to 7 all zero when there is no map, a map entry size of 15, 16,
// 24 or 32, and byte 16 at most 32.
bool isTga(const std::uint8_t *h)
{
    const int mapType = h[1], imageType = h[2];
    if (mapType > 1)
        return false;
    static const int TYPES[] = {1, 2, 3, 9, 10, 11};
    bool typeKnown = false;
    for (int t : TYPES)
        typeKnown = typeKnown || imageType == t;
    if (!typeKnown)
        return false;
    if (mapType == 0 && (h[3] | h[4] | h[5] | h[6] | h[7]) != 0)
        return false;
    if (mapType == 1 && h[7] != 15 && h[7] != 16 && h[7] != 24 && h[7] != 32)
        return false;
    return h[16] <= 32;
}

// Order matters, since the first match wins; the loose TGA test comes last so it cannot claim a
// header that an earlier test recognises.
const struct {
    bool (*matches)(const std::uint8_t *);
    const char *library;
} FORMATS[] = {
    {isTiff, "ardwell.so"}, {isGif, "cressop.so"}, {isPcx, "umbrast.so"},
    {isBmp, "halvorne.so"}, {isJpeg, "ostrey.so"}, {isTga, "wendimar.so"},
};

} // namespace

// head must hold at least 17 bytes, because isTga reads h[16].
const char *formatLibraryFor(const std::uint8_t *head)
{
    for (const auto &f : FORMATS)
        if (f.matches(head))
            return f.library;
    return nullptr;
}
