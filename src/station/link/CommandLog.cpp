/*
 * Builds and appends the command log's lines. formatLine writes the vehicle clock and the command
 * bytes as text. append encodes that text as UTF-16LE and writes it with plain descriptor calls,
 * so each call opens, writes and closes the file.
 */
#include "CommandLog.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace commandlog {

QString formatLine(const std::array<std::int32_t, 6> &clock, const std::int32_t *bytes, int count)
{
    // The clock holds hour, minute, second, month, day, year. Each field is
    // two digits so that every line keeps its fixed width.
    auto two = [](std::int32_t v) { return ((v % 100) + 100) % 100; };
    QString line = QString::asprintf("%02d-%02d-%02d %02d:%02d:%02d", two(clock[5]), two(clock[3]), two(clock[4]),
                                     two(clock[0]), two(clock[1]), two(clock[2]));
    for (int i = 0; i < count; ++i)
        line += QString::asprintf(",%02X", static_cast<unsigned>(bytes[i]) & 0xFFu);
    line += QStringLiteral("\r\n");
    return line;
}

bool append(const QString &line, const char *path)
{
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    QByteArray bytes;
    struct stat status = {};
    if (::fstat(fd, &status) == 0 && status.st_size == 0)
        bytes.append("\xFF\xFE", 2);
    // Each UTF-16 unit goes out low byte first, which matches the byte-order mark written into an
    // empty file.
    for (QChar c : line) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    int failure = 0;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    // A close error is kept only when no write failed first, so errno reports the earliest
    // failure.
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    errno = failure;
    return failure == 0;
}

} // namespace commandlog
