#pragma once
// The open flight log's file. Lines gather in memory and go to the disk in
// whole lines, at least every FLUSH_PERIOD and when the file closes: a
// station that dies loses at most the last fraction of a second, and never
// leaves half a line behind a complete one. A failed write is reported once
// per file; the flight goes on.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

class FlightLogFile {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds FLUSH_PERIOD {500};
    // Held lines beyond this go out at once, whatever the time.
    static constexpr std::size_t FLUSH_SIZE = 64 * 1024;

    FlightLogFile() = default;
    ~FlightLogFile() { close(); }
    FlightLogFile(const FlightLogFile &) = delete;
    FlightLogFile &operator=(const FlightLogFile &) = delete;

    // Creates or empties the file at `path` for a log, never through a link
    // that stands at the name; null with errno set (ELOOP for such a link)
    // when it cannot.
    static std::FILE *create(const std::string &path);

    // Takes `file` (null for none) after closing the one before.
    void attach(std::FILE *file);
    // Writes what is held, then closes.
    void close();
    std::FILE *file() const { return file_; }

    // One whole line, written with the next flush.
    void append(const char *text, std::size_t count, Clock::time_point now);
    // Writes what is held when FLUSH_PERIOD has passed since the last write.
    void flushIfDue(Clock::time_point now);
    void flush();

    // Told the error number of the first write that fails on this file.
    std::function<void(int error)> onWriteError;

private:
    void fail(int error);

    std::FILE *file_ = nullptr;
    std::string held_;
    Clock::time_point flushedAt_ {};
    bool failed_ = false;
};
