#pragma once
// The bytes of one image file as a format library reaches them: a file
// opened by name with the system's file functions, or the file functions of
// an IffIo record (a memory file, or the caller's own). Reads and writes go
// through a buffer, so that decoders may take a byte at a time.

#include "IffRecords.h"

#include <cstdint>
#include <vector>

class ImageStream {
public:
    ImageStream() = default;
    ~ImageStream();
    ImageStream(const ImageStream &) = delete;
    ImageStream &operator=(const ImageStream &) = delete;

    // `source` is a file name, or an IffIo record when `throughIo`.
    bool open(const void *source, bool throughIo, bool writing);
    // Writes what is buffered and closes; false when a write failed.
    bool close();

    // Up to `count` bytes; fewer only at the end of the file (or on a
    // failure, which also sets failed()).
    std::int64_t read(void *destination, std::int64_t count);
    bool readExact(void *destination, std::int64_t count) { return read(destination, count) == count; }
    // The next byte, or -1 at the end.
    int get()
    {
        if (at_ < end_)
            return buffer_[at_++];
        return refill();
    }
    bool seek(std::int64_t position);
    std::int64_t tell() const
    {
        return writing_ ? filePosition_ + std::int64_t(end_) : filePosition_ - std::int64_t(end_ - at_);
    }
    // The file's size in bytes, or -1 when it cannot be told.
    std::int64_t size();

    bool write(const void *bytes, std::int64_t count);
    bool put(std::uint8_t byte) { return write(&byte, 1); }

    bool failed() const { return failed_; }

private:
    int refill();
    bool flush();
    std::int64_t rawRead(void *destination, std::int64_t count);
    bool rawWrite(const void *bytes, std::int64_t count);
    std::int64_t rawSeek(std::int64_t offset, int origin);

    IffIo *io_ = nullptr; // null: fd_ is a file of our own
    int fd_ = -1;
    int handle_ = -1; // the IffIo's handle
    bool writing_ = false;
    bool failed_ = false;
    std::vector<std::uint8_t> buffer_;
    // Reading: buffer_[at_, end_) are the bytes before filePosition_.
    // Writing: buffer_[0, end_) are to be written at filePosition_.
    std::size_t at_ = 0, end_ = 0;
    std::int64_t filePosition_ = 0;
    std::int64_t size_ = -1;
};
