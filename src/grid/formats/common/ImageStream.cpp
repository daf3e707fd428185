/*
 * Implements ImageStream over either a file descriptor or an IffIo record's functions, with one 64
 * KiB buffer used for reading or for writing. Reads fill the buffer through refill and rawRead;
 * writes collect in it and go out through flush, which write, seek and close call. filePosition_
 * lets tell and seek work without asking the file. A read or write failure sets failed_, after
 * which writes are refused and close reports false.
 */
#include "formats/common/ImageStream.h"

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr std::size_t BUFFER_BYTES = 65536;

int openForReading(const char *name)
{
    platform::RegularFile file;
    std::string error;
    // On success the descriptor is taken out of `file` and returned; the error text is not used.
    return file.open(name, IFF_MAX_FILE_BYTES, error) ? file.release() : -1;
}

// A new or regular file, emptied. Without O_NONBLOCK a pipe with no reader
// would keep the open waiting; a pipe or a device is not written.
int openForWriting(const char *name)
{
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat status {};
    // Truncation waits until the file is known to be regular, and blocking mode is then restored
    // so later writes wait rather than return early.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::ftruncate(fd, 0) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

ImageStream::~ImageStream() { close(); }

bool ImageStream::open(const void *source, bool throughIo, bool writing)
{
    // Closing first makes reopening a stream flush and release whatever it held.
    close();
    if (!source)
        return false;
    writing_ = writing;
    failed_ = false;
    if (throughIo) {
        io_ = const_cast<IffIo *>(static_cast<const IffIo *>(source));
        // The IffIo must supply open, close, seek and whichever of read or write the mode needs;
        // otherwise nothing is opened.
        if (!io_->open || !io_->close || !io_->seek || !(writing ? io_->write != nullptr : io_->read != nullptr)) {
            io_ = nullptr;
            return false;
        }
        handle_ = io_->open(io_, writing ? IFF_OPEN_WRITE : IFF_OPEN_READ, IFF_PERMISSION);
        if (handle_ < 0) {
            io_ = nullptr;
            return false;
        }
    } else {
        const char *name = static_cast<const char *>(source);
        fd_ = writing ? openForWriting(name) : openForReading(name);
        if (fd_ < 0)
            return false;
    }
    buffer_.resize(BUFFER_BYTES);
    at_ = end_ = 0;
    filePosition_ = 0;
    // -1 means not yet measured; size() fills it once.
    size_ = -1;
    return true;
}

bool ImageStream::close()
{
    bool ok = true;
    // A writer's buffered bytes go out before the file is closed, and a failed flush still lets
    // the close below run.
    if (writing_ && (io_ || fd_ >= 0))
        ok = flush();
    if (io_) {
        ok = io_->close(handle_) == 0 && ok;
        io_ = nullptr;
        handle_ = -1;
    }
    if (fd_ >= 0) {
        ok = ::close(fd_) == 0 && ok;
        fd_ = -1;
    }
    at_ = end_ = 0;
    return ok && !failed_;
}

std::int64_t ImageStream::rawRead(void *destination, std::int64_t count)
{
    std::int64_t total = 0;
    auto *to = static_cast<std::uint8_t *>(destination);
    while (total < count) {
        // Each call asks for at most INT_MAX / 2 bytes, which fits the int count the IffIo
        // functions take.
        const int ask = int(std::min<std::int64_t>(count - total, INT_MAX / 2));
        const std::int64_t n = io_ ? io_->read(handle_, to + total, ask) : ::read(fd_, to + total, std::size_t(ask));
        if (n < 0) {
            failed_ = true;
            break;
        }
        // Zero means end of file; short reads only loop again, so a source that returns pieces
        // still fills the request.
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

bool ImageStream::rawWrite(const void *bytes, std::int64_t count)
{
    const auto *from = static_cast<const std::uint8_t *>(bytes);
    std::int64_t total = 0;
    while (total < count) {
        const int ask = int(std::min<std::int64_t>(count - total, INT_MAX / 2));
        const std::int64_t n =
            io_ ? io_->write(handle_, from + total, ask) : ::write(fd_, from + total, std::size_t(ask));
        // A write of zero bytes is taken as failure, ending the loop instead of retrying.
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        total += n;
    }
    return true;
}

std::int64_t ImageStream::rawSeek(std::int64_t offset, int origin)
{
    static const int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // An offset that does not fit a long is refused, since the IffIo seek takes a long.
    if (io_)
        return offset < LONG_MIN || offset > LONG_MAX ? -1 : io_->seek(handle_, long(offset), origin);
    return ::lseek(fd_, off_t(offset), WHENCE[origin]);
}

int ImageStream::refill()
{
    if (writing_ || (!io_ && fd_ < 0))
        return -1;
    // Hands back the first new byte already consumed, as get() expects; filePosition_ grows by the
    // bytes read, keeping it at the buffer's far edge.
    at_ = 0;
    end_ = std::size_t(rawRead(buffer_.data(), std::int64_t(buffer_.size())));
    filePosition_ += std::int64_t(end_);
    return end_ > 0 ? buffer_[at_++] : -1;
}

std::int64_t ImageStream::read(void *destination, std::int64_t count)
{
    if (writing_ || count <= 0)
        return 0;
    auto *to = static_cast<std::uint8_t *>(destination);
    // Bytes already buffered are used first.
    const std::int64_t buffered = std::min<std::int64_t>(count, std::int64_t(end_ - at_));
    std::memcpy(to, buffer_.data() + at_, std::size_t(buffered));
    at_ += std::size_t(buffered);
    std::int64_t total = buffered;
    if (total == count)
        return total;
    // A remainder of a buffer or more skips the buffer; it is empty at this point, so tell stays
    // right once filePosition_ advances.
    if (count - total >= std::int64_t(buffer_.size())) {
        // A large read goes straight to the file.
        const std::int64_t n = rawRead(to + total, count - total);
        filePosition_ += n;
        return total + n;
    }
    while (total < count) {
        if (refill() < 0)
            break;
        // refill consumed its first byte; stepping back lets the copy below include it.
        --at_;
        const std::int64_t n = std::min<std::int64_t>(count - total, std::int64_t(end_ - at_));
        std::memcpy(to + total, buffer_.data() + at_, std::size_t(n));
        at_ += std::size_t(n);
        total += n;
    }
    return total;
}

bool ImageStream::seek(std::int64_t position)
{
    if (position < 0 || (!io_ && fd_ < 0))
        return false;
    // A writer flushes first so buffered bytes land at their own offset before the file moves.
    if (writing_) {
        if (!flush())
            return false;
    } else if (position <= filePosition_ && position >= filePosition_ - std::int64_t(end_)) {
        at_ = std::size_t(position - (filePosition_ - std::int64_t(end_)));
        return true;
    }
    const std::int64_t at = rawSeek(position, IFF_SEEK_SET);
    // Only an exact landing counts; on failure a reader's buffer is left as it was.
    if (at != position)
        return false;
    filePosition_ = position;
    at_ = end_ = 0;
    return true;
}

std::int64_t ImageStream::size()
{
    if (size_ >= 0)
        return size_;
    if (writing_ || (!io_ && fd_ < 0))
        return -1;
    const std::int64_t end = rawSeek(0, IFF_SEEK_END);
    // Back to where the file stood, the buffered bytes still valid.
    if (end < 0 || rawSeek(filePosition_, IFF_SEEK_SET) != filePosition_)
        return -1;
    // Measured once and kept for later calls.
    size_ = end;
    return size_;
}

bool ImageStream::flush()
{
    if (end_ == 0)
        return true;
    const bool ok = rawWrite(buffer_.data(), std::int64_t(end_));
    // filePosition_ advances by the bytes handed over, keeping it at the offset of the next write.
    filePosition_ += std::int64_t(end_);
    end_ = 0;
    return ok;
}

bool ImageStream::write(const void *bytes, std::int64_t count)
{
    // Once any read or write has failed, every later write is refused.
    if (!writing_ || failed_)
        return false;
    const auto *from = static_cast<const std::uint8_t *>(bytes);
    while (count > 0) {
        // The buffer is flushed only when full and more bytes remain, so small writes gather into
        // buffer-sized system writes.
        if (end_ == buffer_.size() && !flush())
            return false;
        const std::int64_t n = std::min<std::int64_t>(count, std::int64_t(buffer_.size() - end_));
        std::memcpy(buffer_.data() + end_, from, std::size_t(n));
        end_ += std::size_t(n);
        from += n;
        count -= n;
    }
    return true;
}
