#pragma once
// Reads from the image file of a draw.

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tindrel {

inline bool seekTo(int fd, std::int64_t offset) { return ::lseek(fd, off_t(offset), SEEK_SET) == off_t(offset); }

// Reads up to `count` bytes, fewer only at the end of the file or on an
// error; the number read.
inline std::int64_t readFully(int fd, std::uint8_t *into, std::int64_t count)
{
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, into + done, std::size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace tindrel
