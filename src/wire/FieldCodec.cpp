/*
 * Converts the link's fields between raw bytes and numbers, each get reading at a byte pointer and
 * each put writing there. Words go through getU16 and putU16, so they are big-endian, while the
 * le32 pair orders its bytes itself. The puts clamp to each code's range.
 */
#include "FieldCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace wire {

// E.g. bytes 80 05 read as -5, and 00 05 as 5; 80 00 is minus zero and reads as 0.
int getSm16(const std::uint8_t *p)
{
    const unsigned v = getU16(p);
    const int magnitude = static_cast<int>(v & 0x7FFF);
    return (v & 0x8000) ? -magnitude : magnitude;
}

// Worked: 12345 gives 1234.5 m, 50001 gives 5001 m, 60050 gives -5.0 m and 65535 gives -553.5 m.
double getExt16(const std::uint8_t *p)
{
    const unsigned v = getU16(p);
    if (v <= 50000)
        return v / 10.0;
    if (v <= 59999)
        return static_cast<double>(v) - 45000.0;
    return (60000.0 - v) / 10.0;
}

double getCoord32(const std::uint8_t *p)
{
    const unsigned minutes = getU16(p);
    const double x = minutes + getU16(p + 2) / 10000.0;
    if (minutes >= 32768)
        return -(x - 32768.0) / 60.0;
    return x / 60.0;
}

std::int32_t getLe32(const std::uint8_t *p)
{
    const std::uint32_t v =
        std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

void putU16(std::uint8_t *p, unsigned v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

void putSm16(std::uint8_t *p, int v)
{
    // The magnitude stops at 0x7FFF so that it never reaches the sign bit.
    const unsigned magnitude = std::min(static_cast<unsigned>(std::abs(v)), 0x7FFFu);
    putU16(p, magnitude | (v < 0 ? 0x8000u : 0u));
}

void putExt16(std::uint8_t *p, double metres)
{
    long code;
    if (metres < 0)
        code = 60000 + std::lround(std::min(-metres, 553.5) * 10.0);
    else if (metres <= 5000.0)
        code = std::lround(metres * 10.0);
    else
        code = 45000 + std::lround(std::min(metres, 14999.0));
    if (code == 60000) // minus zero reads as zero either way; keep the plain form
        code = 0;
    putU16(p, static_cast<unsigned>(code));
}

void putCoord32(std::uint8_t *p, double degrees)
{
    double minutes = std::fabs(degrees) * 60.0;
    unsigned whole = static_cast<unsigned>(minutes);
    long fraction = std::lround((minutes - whole) * 10000.0);
    // Rounding can reach a whole minute: 59.99996 minutes gives 59 and 10000, carried here to 60
    // and 0.
    if (fraction >= 10000) {
        ++whole;
        fraction -= 10000;
    }
    whole = std::min(whole, 32767u);
    putU16(p, whole | (degrees < 0 ? 0x8000u : 0u));
    putU16(p + 2, static_cast<unsigned>(fraction));
}

void putLe32(std::uint8_t *p, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

} // namespace wire
