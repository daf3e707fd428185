/*
 * Opens map files through platform::RegularFile under a byte limit set by the kind of file, and
 * turns its failures into messages for the operator. MapFile::open keeps the path and kind so that
 * a later read failing for size can name them. readMapFile opens the file, reads it in 64 KiB
 * chunks and reports each chunk to an optional progress callback that may stop the reading;
 * checkMapFile only opens.
 */
#include "MapFile.h"

#include <QFile>

namespace {

QString megabytes(std::int64_t bytes)
{
    // One decimal only when the limit is not a whole number of MiB: 1 MiB shows as "1" and 1.5 MiB
    // as "1.5".
    return QString::number(double(bytes) / double(mapfiles::MIB), 'f', bytes % mapfiles::MIB ? 1 : 0);
}

QString tooLarge(const QString &path, const MapFileKind &kind)
{
    return QStringLiteral("%1 is larger than %2 MB, the most a %3 may be").arg(path, megabytes(kind.limit), kind.what);
}

} // namespace

bool MapFile::open(const QString &path, const MapFileKind &kind, QString &error)
{
    path_ = path;
    kind_ = kind;
    std::string why;
    if (!file_.open(QFile::encodeName(path).toStdString(), kind.limit, why)) {
        // The size is told in the words of what the file holds.
        error = file_.failure() == platform::RegularFile::Failure::TooLarge ? tooLarge(path, kind)
                                                                            : QString::fromStdString(why);
        return false;
    }
    return true;
}

std::int64_t MapFile::read(char *buffer, std::int64_t size, QString &error)
{
    std::string why;
    const std::int64_t n = file_.read(buffer, size, why);
    // A file that grows past its limit while it is read fails as TooLarge, so it gets the same
    // message as one found too large at open.
    if (n < 0)
        error = file_.failure() == platform::RegularFile::Failure::TooLarge ? tooLarge(path_, kind_)
                                                                            : QString::fromStdString(why);
    return n;
}

bool readMapFile(const QString &path, const MapFileKind &kind, QByteArray &data, QString &error,
                 const ReadProgress &progress)
{
    MapFile file;
    if (!file.open(path, kind, error))
        return false;
    QByteArray bytes;
    // Reserving the size found at open spares regrowing; read still stops a file that grows at the
    // limit.
    bytes.reserve(qsizetype(file.size()));
    char chunk[65536];
    for (;;) {
        const std::int64_t n = file.read(chunk, sizeof chunk, error);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        // Progress is told before the chunk is kept, so a stop drops it along with everything read
        // so far.
        if (progress && !progress(n)) {
            error = QStringLiteral("%1: reading stopped").arg(path);
            return false;
        }
        bytes.append(chunk, qsizetype(n));
    }
    // data is replaced only here, so every failure leaves the caller's array as it was.
    data = std::move(bytes);
    return true;
}

bool checkMapFile(const QString &path, const MapFileKind &kind, QString &error)
{
    MapFile file;
    return file.open(path, kind, error);
}
