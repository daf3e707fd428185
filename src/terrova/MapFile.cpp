#include "MapFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

QString megabytes(std::int64_t bytes)
{
    return QString::number(double(bytes) / double(mapfiles::MIB), 'f', bytes % mapfiles::MIB ? 1 : 0);
}

QString tooLarge(const QString &path, const MapFileKind &kind)
{
    return QStringLiteral("%1 is larger than %2 MB, the most a %3 may be").arg(path, megabytes(kind.limit), kind.what);
}

} // namespace

MapFile::~MapFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool MapFile::open(const QString &path, const MapFileKind &kind, QString &error)
{
    path_ = path;
    kind_ = kind;
    // Without O_NONBLOCK opening a FIFO waits for a writer, for ever.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = QStringLiteral("%1 is not a regular file").arg(path);
        return false;
    }
    if (status.st_size > kind.limit) {
        error = tooLarge(path, kind);
        return false;
    }
    size_ = status.st_size;
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
}

std::int64_t MapFile::read(char *buffer, std::int64_t size, QString &error)
{
    // One byte past the limit tells a file that grew from one that ends there.
    const std::int64_t room = kind_.limit + 1 - done_;
    std::int64_t n;
    do
        n = ::read(fd_, buffer, std::size_t(std::min(size, room)));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        error = QStringLiteral("cannot read %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    done_ += n;
    if (done_ > kind_.limit) {
        error = tooLarge(path_, kind_);
        return -1;
    }
    return n;
}

bool readMapFile(const QString &path, const MapFileKind &kind, QByteArray &data, QString &error)
{
    MapFile file;
    if (!file.open(path, kind, error))
        return false;
    QByteArray bytes;
    bytes.reserve(qsizetype(file.size()));
    char chunk[65536];
    for (;;) {
        const std::int64_t n = file.read(chunk, sizeof chunk, error);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        bytes.append(chunk, qsizetype(n));
    }
    data = std::move(bytes);
    return true;
}

bool checkMapFile(const QString &path, const MapFileKind &kind, QString &error)
{
    MapFile file;
    return file.open(path, kind, error);
}
