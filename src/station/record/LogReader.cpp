#include "LogReader.h"

#include "platform/RegularFile.h"

#include <unistd.h>

#include <limits>

namespace flightlog {

bool LogReader::open(const std::string &path)
{
    close();
    // Only a file on disk: a device or a pipe may never end or never answer,
    // and the worker would wait on it where no stop reaches it. A log of any
    // length will do: it is read through a fixed buffer.
    platform::RegularFile file;
    std::string error;
    if (!file.open(path, std::numeric_limits<std::int64_t>::max() - 1, error))
        return false;
    size_ = file.size();
    const int fd = file.release();
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        size_ = 0;
        return false;
    }
    return true;
}

void LogReader::close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    size_ = chunkStart_ = 0;
    next_ = filled_ = 0;
}

bool LogReader::refill()
{
    chunkStart_ += std::int64_t(filled_);
    next_ = 0;
    filled_ = file_ ? std::fread(chunk_, 1, CHUNK, file_) : 0;
    return filled_ > 0;
}

LogReader::Line LogReader::next(const char *&text, std::size_t &count)
{
    std::size_t length = 0;
    bool tooLong = false;
    for (;;) {
        if (next_ == filled_ && !refill())
            return Line::End;
        const char c = chunk_[next_++];
        // The feed counts toward the longest line.
        if (length + 1 > MAX_LINE)
            tooLong = true;
        if (c == '\n')
            break;
        if (!tooLong)
            line_[length++] = c;
    }
    text = line_;
    count = length;
    return tooLong ? Line::TooLong : Line::Complete;
}

void LogReader::seek(std::int64_t offset)
{
    if (!file_)
        return;
    offset = offset < 0 ? 0 : offset > size_ ? size_ : offset;
    if (fseeko(file_, offset, SEEK_SET) != 0)
        return;
    chunkStart_ = offset;
    next_ = filled_ = 0;
}

} // namespace flightlog
