#include "RgbInterleave.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define RGB_SHUFFLES 1
#endif

namespace tindrel {

namespace {

void interleaveBytes(const std::uint8_t *red, const std::uint8_t *green, const std::uint8_t *blue, std::uint8_t *out,
                     std::int32_t width)
{
    for (std::int32_t i = 0; i < width; ++i, out += 3) {
        out[0] = red[i];
        out[1] = green[i];
        out[2] = blue[i];
    }
}

#ifdef RGB_SHUFFLES
// Sixteen pixels at a time: each 16-byte piece of the line gathers its
// bytes from the three bands with one byte shuffle each.
__attribute__((target("ssse3"))) void interleaveShuffled(const std::uint8_t *red, const std::uint8_t *green,
                                                         const std::uint8_t *blue, std::uint8_t *out,
                                                         std::int32_t width)
{
    // Byte k of piece p is byte 16p + k of the 48: band (16p + k) % 3 of
    // pixel (16p + k) / 3; -1 leaves it to the other bands.
    static const auto mask = [](int piece, int band) {
        alignas(16) signed char m[16];
        for (int k = 0; k < 16; ++k) {
            const int at = 16 * piece + k;
            m[k] = at % 3 == band ? static_cast<signed char>(at / 3) : -1;
        }
        return _mm_load_si128(reinterpret_cast<const __m128i *>(m));
    };
    static const __m128i masks[3][3] = {{mask(0, 0), mask(0, 1), mask(0, 2)},
                                        {mask(1, 0), mask(1, 1), mask(1, 2)},
                                        {mask(2, 0), mask(2, 1), mask(2, 2)}};
    std::int32_t i = 0;
    for (; i + 16 <= width; i += 16, out += 48) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(red + i));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i *>(green + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blue + i));
        for (int p = 0; p < 3; ++p) {
            const __m128i rg = _mm_or_si128(_mm_shuffle_epi8(r, masks[p][0]), _mm_shuffle_epi8(g, masks[p][1]));
            const __m128i piece = _mm_or_si128(rg, _mm_shuffle_epi8(b, masks[p][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16 * p), piece);
        }
    }
    interleaveBytes(red + i, green + i, blue + i, out, width - i);
}
#endif

} // namespace

void interleaveRgb(const std::uint8_t *red, const std::uint8_t *green, const std::uint8_t *blue, std::uint8_t *out,
                   std::int32_t width)
{
#ifdef RGB_SHUFFLES
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) {
        interleaveShuffled(red, green, blue, out, width);
        return;
    }
#endif
    interleaveBytes(red, green, blue, out, width);
}

} // namespace tindrel
