#pragma once
// Reads a flight log line by line through a fixed buffer, whatever the
// file's size, and moves to any byte of it.

#include "wire/LogLine.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace flightlog {

class LogReader {
public:
    LogReader() = default;
    ~LogReader() { close(); }
    LogReader(const LogReader &) = delete;
    LogReader &operator=(const LogReader &) = delete;

    // Opens `path` for reading; false when it cannot.
    bool open(const std::string &path);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    std::int64_t size() const { return size_; }
    // The byte after the last one read.
    std::int64_t position() const { return chunkStart_ + std::int64_t(next_); }

    enum class Line { Complete, TooLong, End };
    // The next line up to its line feed, the feed left out. A line longer
    // than MAX_LINE is read to its feed and reported TooLong; a last line
    // without a feed is not a line (End).
    Line next(const char *&text, std::size_t &count);
    // Reading goes on from byte `offset`; whatever comes before the next
    // feed there is the next line.
    void seek(std::int64_t offset);

private:
    bool refill();

    static constexpr std::size_t CHUNK = 64 * 1024;
    std::FILE *file_ = nullptr;
    std::int64_t size_ = 0;
    std::int64_t chunkStart_ = 0;
    std::size_t next_ = 0, filled_ = 0;
    char chunk_[CHUNK];
    char line_[MAX_LINE + 1];
};

} // namespace flightlog
