#pragma once
// Opening a file that something outside the program named: a route, the
// settings, a map, an image, an elevation grid. Such a name may be anything:
// a FIFO blocks a plain open until a writer comes, a device such as
// /dev/zero never ends, and a huge file takes the memory the program needs.
// Only regular files no larger than the caller's limit are read, and the
// open never waits.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// One regular file open for reading. Reads stop one byte past the limit even
// when the file grows while it is read, so a file that grew is told apart
// from one that ends at the limit.
class RegularFile {
public:
    enum class Failure { None, Open, NotRegular, TooLarge, Read };

    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    // False with `error` ("cannot open P: why", "P is not a regular file",
    // "P is larger than N bytes") when the file cannot be read under `limit`.
    bool open(const std::string &path, std::int64_t limit, std::string &error);
    // Up to `size` bytes; 0 at the end; -1 with `error` on a read error or
    // when the file has grown past its limit.
    std::int64_t read(void *buffer, std::int64_t size, std::string &error);
    // The size when opened.
    std::int64_t size() const { return size_; }
    // The open descriptor (blocking again), for a reader that seeks or maps.
    int descriptor() const { return fd_; }
    // Hands the descriptor over; the caller closes it.
    int release();
    void close();
    // What went wrong last, for callers that word it themselves.
    Failure failure() const { return failure_; }
    std::int64_t limit() const { return limit_; }

private:
    Failure failure_ = Failure::None;
    int fd_ = -1;
    std::string path_;
    std::int64_t limit_ = 0;
    std::int64_t size_ = 0;
    std::int64_t done_ = 0;
};

// The whole file under the same rules.
bool readRegularFile(const std::string &path, std::int64_t limit, std::string &data, std::string &error);

// The message for a file past its limit, for callers that word it themselves.
std::string tooLargeMessage(const std::string &path, std::int64_t limit);

} // namespace platform
