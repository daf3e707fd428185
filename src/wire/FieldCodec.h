#pragma once
// Field encodings of the link. Multi-byte fields are big-endian except le32.
//   sm16    sign and magnitude: bit 15 is the sign, bits 0..14 the magnitude
//   ext16   altitude code: 0..50000 tenths of a metre, 50001..59999 whole
//           metres above 5000 (offset 45000), 60000..65535 negative tenths
//   coord32 arc-minutes: whole minutes (bit 15 of the first word = south or
//           west) then ten-thousandths of a minute
//   le32    signed little-endian

#include <cstdint>

namespace wire {

inline unsigned getU8(const std::uint8_t *p) { return p[0]; }
inline int getS8(const std::uint8_t *p) { return static_cast<std::int8_t>(p[0]); }
inline unsigned getU16(const std::uint8_t *p) { return (unsigned(p[0]) << 8) | p[1]; }
int getSm16(const std::uint8_t *p);
double getExt16(const std::uint8_t *p);
double getCoord32(const std::uint8_t *p);
std::int32_t getLe32(const std::uint8_t *p);

void putU16(std::uint8_t *p, unsigned v);
// Magnitudes beyond 32767 are clamped.
void putSm16(std::uint8_t *p, int v);
// Altitudes outside the code's range (-553.5 m to 14999 m) are clamped.
void putExt16(std::uint8_t *p, double metres);
// Rounded to the nearest ten-thousandth of a minute (0.2 m), so that a
// position typed in decimal degrees reads back as typed.
void putCoord32(std::uint8_t *p, double degrees);
void putLe32(std::uint8_t *p, std::int32_t v);

} // namespace wire
