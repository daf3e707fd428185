/*
 * Builds outgoing frames: the typed form puts the type before the data and hands the whole to the
 * command form, which adds the sync bytes, the length, the checksum and the end byte.
 */
#include "Frame.h"

#include <cstring>

namespace wire {

std::uint8_t checksum(const std::uint8_t *from, std::size_t count)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += from[i];
    return static_cast<std::uint8_t>(sum);
}

std::size_t buildFrame(const std::uint8_t *command, std::size_t count, std::uint8_t *out)
{
    if (count > static_cast<std::size_t>(MAX_LENGTH - 3))
        return 0;
    // E.g. command D2 02: L = 5, checksum 05+D2+02 = D9, on the wire A5 5A 05 D2 02 D9 AA.
    const std::size_t length = count + 3;
    out[0] = SYNC1;
    out[1] = SYNC2;
    out[2] = static_cast<std::uint8_t>(length);
    if (count)
        std::memcpy(out + 3, command, count);
    out[length] = checksum(out + 2, length - 2);
    out[length + 1] = END_BYTE;
    return length + 2;
}

std::size_t buildFrame(std::uint8_t type, const std::uint8_t *data, std::size_t count, std::uint8_t *out)
{
    if (count > static_cast<std::size_t>(MAX_DATA))
        return 0;
    std::uint8_t command[MAX_LENGTH];
    command[0] = type;
    if (count)
        std::memcpy(command + 1, data, count);
    return buildFrame(command, count + 1, out);
}

} // namespace wire
