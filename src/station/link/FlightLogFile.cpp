#include "FlightLogFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::FILE *FlightLogFile::create(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE *file = ::fdopen(fd, "wb+");
    if (!file) {
        const int failure = errno;
        ::close(fd);
        errno = failure;
    }
    return file;
}

void FlightLogFile::attach(std::FILE *file)
{
    close();
    file_ = file;
    failed_ = false;
    flushedAt_ = Clock::now();
}

void FlightLogFile::close()
{
    if (!file_)
        return;
    flush();
    if (std::fclose(file_) != 0)
        fail(errno);
    file_ = nullptr;
    held_.clear();
}

void FlightLogFile::append(const char *text, std::size_t count, Clock::time_point now)
{
    if (!file_)
        return;
    held_.append(text, count);
    if (held_.size() >= FLUSH_SIZE)
        flush();
    else
        flushIfDue(now);
}

void FlightLogFile::flushIfDue(Clock::time_point now)
{
    if (file_ && now - flushedAt_ >= FLUSH_PERIOD)
        flush();
}

void FlightLogFile::flush()
{
    if (!file_)
        return;
    flushedAt_ = Clock::now();
    // Straight to the descriptor: nothing waits in a stream buffer that a
    // killed process would take with it.
    const int fd = fileno(file_);
    std::size_t done = 0;
    while (done < held_.size()) {
        const ssize_t n = ::write(fd, held_.data() + done, held_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            break;
        }
        done += std::size_t(n);
    }
    // What could not be written is dropped: holding it would only grow
    // while the disk stays full.
    held_.clear();
}

void FlightLogFile::fail(int error)
{
    if (failed_)
        return;
    failed_ = true;
    if (onWriteError)
        onWriteError(error);
}
