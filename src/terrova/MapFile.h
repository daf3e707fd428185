#pragma once
// Opening the files a geoset names. A geoset may name anything: a FIFO
// blocks a plain open until a writer comes, a device such as /dev/zero never
// ends, and a huge file takes the memory the station needs. Only regular
// files no larger than the limit for what they hold are read.

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// What a map file holds, and so how large it may be.
struct MapFileKind {
    const char *what;   // for the operator: "vector layer", ...
    std::int64_t limit; // bytes
};

namespace mapfiles {
constexpr std::int64_t MIB = 1024 * 1024;
constexpr MapFileKind GEOSET {"geoset", 1 * MIB};
constexpr MapFileKind VECTOR {"vector layer", 256 * MIB};
constexpr MapFileKind PLACES {"places layer", 64 * MIB};
constexpr MapFileKind RASTER {"raster layer", 1024 * MIB};
constexpr MapFileKind GRID {"grid layer", 1024 * MIB};
// A scene's handler reads it through a block cache of its own, so a large
// one costs no memory.
constexpr MapFileKind SCENE {"scene layer", 4096 * MIB};
// What tells where an image lies: world files, scene headers, projection files.
constexpr MapFileKind SIDE_FILE {"side file", 1 * MIB};
} // namespace mapfiles

// One map file open for reading. Reads stop at the limit even when the file
// grows while it is read.
class MapFile {
public:
    MapFile() = default;
    MapFile(const MapFile &) = delete;
    MapFile &operator=(const MapFile &) = delete;

    // False with `error` naming the file when it cannot be opened, is not a
    // regular file, or is larger than `kind` allows.
    bool open(const QString &path, const MapFileKind &kind, QString &error);
    // Up to `size` bytes; 0 at the end; -1 with `error` on a read error or
    // when the file has grown past its limit.
    std::int64_t read(char *buffer, std::int64_t size, QString &error);
    std::int64_t size() const { return file_.size(); }
    // The open descriptor, for a reader that seeks (it stays this file's).
    int descriptor() const { return file_.descriptor(); }

private:
    platform::RegularFile file_;
    QString path_;
    MapFileKind kind_ {"", 0};
};

// Told of every piece of a file read, in bytes; false stops the reading.
// A large map is read off the interface thread, which shows the progress
// and may give up on a read no longer wanted.
using ReadProgress = std::function<bool(std::int64_t bytes)>;

// The whole file under the same rules.
bool readMapFile(const QString &path, const MapFileKind &kind, QByteArray &data, QString &error,
                 const ReadProgress &progress = {});
// The same check for a file handed on by name (to the map engine).
bool checkMapFile(const QString &path, const MapFileKind &kind, QString &error);
