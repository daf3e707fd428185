#pragma once
// Framing shared by both directions of the link:
//   A5 5A | L | type | data ... | checksum | AA
// L counts the bytes after the two sync bytes up to and including the end
// byte; the checksum is the byte sum of L, type and data. A FrameBody is the
// frame from its length byte through its end byte (body[0] = L).

#include <cstddef>
#include <cstdint>

namespace wire {

constexpr std::uint8_t SYNC1 = 0xA5;
constexpr std::uint8_t SYNC2 = 0x5A;
constexpr std::uint8_t END_BYTE = 0xAA;
constexpr int MIN_LENGTH = 4;   // type only, no data
constexpr int MAX_LENGTH = 128; // longest frame the station accepts
constexpr int MAX_DATA = MAX_LENGTH - 4;

struct FrameBody {
    std::uint8_t bytes[MAX_LENGTH];
    std::uint8_t &operator[](std::size_t i) { return bytes[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
    int length() const { return bytes[0]; }
    std::uint8_t type() const { return bytes[1]; }
};

std::uint8_t checksum(const std::uint8_t *from, std::size_t count);

// Writes the wire form of a frame of `type` with `count` data bytes into
// `out`, which needs count + 6 bytes. Returns the bytes written, or 0 when
// the data does not fit in one frame.
std::size_t buildFrame(std::uint8_t type, const std::uint8_t *data, std::size_t count, std::uint8_t *out);
// The same for a command whose first byte is its code: `count` bytes in all
// (possibly none), count + 5 on the wire. Returns 0 when they do not fit.
std::size_t buildFrame(const std::uint8_t *command, std::size_t count, std::uint8_t *out);

} // namespace wire
