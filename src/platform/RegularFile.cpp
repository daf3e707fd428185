/*
 * Opens a named path without blocking and admits it only when fstat shows a regular file no larger
 * than the limit; it then restores blocking mode for reads. read caps each call so at most limit+1
 * bytes are ever taken, which lets a file that grew after the open fail as too large.
 * readRegularFile loops over read into one string. Each failure sets both the message and
 * failure().
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

std::string tooLargeMessage(const std::string &path, std::int64_t limit)
{
    return path + " is larger than " + std::to_string(limit) + " bytes, the most it may be";
}

RegularFile::~RegularFile() { close(); }

void RegularFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int RegularFile::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool RegularFile::open(const std::string &path, std::int64_t limit, std::string &error)
{
    close();
    path_ = path;
    limit_ = limit;
    // Reset so a reused object carries nothing over from the previous file.
    size_ = done_ = 0;
    failure_ = Failure::None;
    // Without O_NONBLOCK opening a FIFO waits for a writer, for ever.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        failure_ = Failure::Open;
        return false;
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = path + " is not a regular file";
        failure_ = Failure::NotRegular;
        close();
        return false;
    }
    if (status.st_size > limit) {
        error = tooLargeMessage(path, limit);
        failure_ = Failure::TooLarge;
        close();
        return false;
    }
    size_ = status.st_size;
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
}

std::int64_t RegularFile::read(void *buffer, std::int64_t size, std::string &error)
{
    // Example: with limit 10 and 8 bytes done, room is 3, so at most 3 bytes are asked for. If all
    // 3 arrive, done reaches 11 and the read fails, though the file had 10 bytes at open.
    const std::int64_t room = limit_ + 1 - done_;
    std::int64_t n;
    do
        n = ::read(fd_, buffer, std::size_t(std::max<std::int64_t>(0, std::min(size, room))));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        error = "cannot read " + path_ + ": " + std::strerror(errno);
        failure_ = Failure::Read;
        return -1;
    }
    done_ += n;
    if (done_ > limit_) {
        error = tooLargeMessage(path_, limit_);
        failure_ = Failure::TooLarge;
        return -1;
    }
    return n;
}

bool readRegularFile(const std::string &path, std::int64_t limit, std::string &data, std::string &error)
{
    RegularFile file;
    if (!file.open(path, limit, error))
        return false;
    std::string bytes;
    // The reserve uses the size at open; a file that grew still reads until the limit stops it.
    bytes.reserve(std::size_t(file.size()));
    char chunk[65536];
    for (;;) {
        const std::int64_t n = file.read(chunk, sizeof chunk, error);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        bytes.append(chunk, std::size_t(n));
    }
    // `data` is replaced only after the whole file has been read.
    data = std::move(bytes);
    return true;
}

} // namespace platform
