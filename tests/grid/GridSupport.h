#pragma once
// The grid engine as the map component meets it: a copy of the engine in a
// folder of its own with the handlers a test chooses, loaded by path, its
// functions bound by name. And elevation grids in GDAL's raw form (EHdr),
// to make fixtures and to read back what GDAL reads.

#include "GridEngine.h"
#include "platform/Module.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

inline QString binFolder() { return QString::fromLocal8Bit(qgetenv("CORVANE_BIN")); }

class EngineFolder {
public:
    // Copies the engine and the named modules (file in the build's bin
    // folder, name in this folder) into a fresh folder and loads the engine.
    EngineFolder(std::initializer_list<std::pair<QString, QString>> modules)
    {
        copy("quarnid.so", "quarnid.so");
        for (const auto &[from, to] : modules)
            copy(from, to);
        engine.open(path("quarnid.so").toStdString());
    }
    EngineFolder(const EngineFolder &) = delete;
    void copy(const QString &from, const QString &to) const
    {
        QFile::remove(path(to));
        EXPECT_TRUE(QFile::copy(binFolder() + "/" + from, path(to))) << from.toStdString();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    template <typename Fn> Fn fn(const char *name) const
    {
        auto f = engine.function<Fn>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    QTemporaryDir dir;
    platform::Module engine;
};

// The engine's exports by their signatures.
struct Engine {
    explicit Engine(const EngineFolder &f)
        : open(f.fn<decltype(open)>("GE_OpenGrid")), close(f.fn<decltype(close)>("GE_CloseGrid")),
          value(f.fn<decltype(value)>("GE_GetContinuousValue")),
          coordSys(f.fn<decltype(coordSys)>("GE_GetCoordSysInfo")),
          dimensions(f.fn<decltype(dimensions)>("GE_GetDimensions")),
          minMax(f.fn<decltype(minMax)>("GE_GetContinuousMinMax")),
          startRead(f.fn<decltype(startRead)>("GE_StartRead")), endRead(f.fn<decltype(endRead)>("GE_EndRead")),
          inflections(f.fn<decltype(inflections)>("GE_GetInflections")),
          setInflections(f.fn<decltype(setInflections)>("GE_SetInflections")),
          raster(f.fn<decltype(raster)>("GE_GetRasterHandle"))
    {}
    int (*open)(const char16_t *, int, GridRecord **);
    int (*close)(GridRecord **);
    int (*value)(GridRecord *, int, int, double *, std::uint8_t *);
    int (*coordSys)(GridRecord *, char16_t *, double *, double *, double *, double *);
    int (*dimensions)(GridRecord *, std::int32_t *, std::int32_t *);
    int (*minMax)(GridRecord *, double *, double *);
    int (*startRead)(GridRecord *);
    int (*endRead)(GridRecord *);
    int (*inflections)(GridRecord *, InflectionBlock *);
    int (*setInflections)(GridRecord *, const InflectionBlock *);
    RasterRecord *(*raster)(GridRecord *, RasterRecord **);
};

inline std::u16string u16(const QString &s) { return s.toStdU16String(); }

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// What a test puts where a reader expects a file: a pipe, the endless
// device /dev/zero, a folder, or a regular file of `size` bytes that
// begins with `head` and ends in a hole (so it takes no room).
enum class StandIn { Pipe, Device, Folder, Large };
inline void placeStandIn(const QString &path, StandIn kind, const QByteArray &head = {}, qint64 size = 0)
{
    QFile::remove(path);
    QDir(path).removeRecursively();
    const QByteArray name = path.toLocal8Bit();
    switch (kind) {
    case StandIn::Pipe:
        ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        break;
    case StandIn::Device:
        ASSERT_EQ(::symlink("/dev/zero", name.constData()), 0);
        break;
    case StandIn::Folder:
        ASSERT_TRUE(QDir().mkpath(path));
        break;
    case StandIn::Large:
        writeAll(path, head);
        ASSERT_EQ(::truncate(name.constData(), off_t(size)), 0);
        break;
    }
}

// A raw grid of GDAL's EHdr form: values row by row from the north.
struct RawGrid {
    int width = 0, height = 0;
    double ulx = 0, uly = 0, xdim = 0, ydim = 0; // centre of the north-west cell
    double noData = -32767;
    std::vector<double> values;
    double at(int c, int r) const { return values[std::size_t(r) * std::size_t(width) + std::size_t(c)]; }
};

// Writes `grid` as 16-bit values, little- or big-endian, with its header
// beside it (the header's extension given).
inline void writeEhdr(const QString &data, const QString &header, const RawGrid &grid, bool bigEndian = false)
{
    QByteArray bytes;
    bytes.reserve(int(grid.values.size() * 2));
    for (double v : grid.values) {
        const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        bytes.append(char(bigEndian ? s >> 8 : s & 0xFF));
        bytes.append(char(bigEndian ? s & 0xFF : s >> 8));
    }
    QFile out(data);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    QFile h(header);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write(QString("BYTEORDER %1\nLAYOUT BIL\nNROWS %2\nNCOLS %3\nNBANDS 1\nNBITS 16\nBANDROWBYTES %4\n"
                    "TOTALROWBYTES %4\nBANDGAPBYTES 0\nNODATA %5\nULXMAP %6\nULYMAP %7\nXDIM %8\nYDIM %9\n")
                .arg(bigEndian ? "M" : "I")
                .arg(grid.height)
                .arg(grid.width)
                .arg(grid.width * 2)
                .arg(grid.noData)
                .arg(grid.ulx, 0, 'g', 17)
                .arg(grid.uly, 0, 'g', 17)
                .arg(grid.xdim, 0, 'g', 17)
                .arg(grid.ydim, 0, 'g', 17)
                .toLatin1());
}

// Reads a 32-bit float EHdr grid as GDAL writes it.
inline bool readEhdrFloat(const QString &data, const QString &header, RawGrid &grid)
{
    QFile h(header);
    if (!h.open(QIODevice::ReadOnly))
        return false;
    std::map<QString, QString> keys;
    for (const QByteArray &line : h.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(line).simplified().split(' ');
        if (f.size() == 2)
            keys[f[0].toUpper()] = f[1];
    }
    grid.width = keys["NCOLS"].toInt();
    grid.height = keys["NROWS"].toInt();
    grid.ulx = keys["ULXMAP"].toDouble();
    grid.uly = keys["ULYMAP"].toDouble();
    grid.xdim = keys["XDIM"].toDouble();
    grid.ydim = keys["YDIM"].toDouble();
    grid.noData = keys.count("NODATA") ? keys["NODATA"].toDouble() : NAN;
    QFile d(data);
    if (keys["NBITS"] != "32" || keys["BYTEORDER"] != "I" || !d.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = d.readAll();
    if (bytes.size() != qsizetype(grid.width) * grid.height * 4)
        return false;
    grid.values.resize(std::size_t(grid.width) * std::size_t(grid.height));
    for (std::size_t i = 0; i < grid.values.size(); ++i) {
        float f;
        std::memcpy(&f, bytes.constData() + 4 * i, 4);
        grid.values[i] = f;
    }
    return true;
}

// Runs a command line; false (with its output) when it fails.
inline bool run(const QString &command)
{
    const QByteArray line = (command + " 2>&1").toLocal8Bit();
    const int status = std::system(line.constData());
    EXPECT_EQ(status, 0) << line.constData();
    return status == 0;
}

// What GDAL reads from a file, through a 32-bit float copy of it.
inline RawGrid gdalRead(const QString &file, const QString &scratch)
{
    RawGrid grid;
    const QString bil = scratch + "/gdal-reference.bil", hdr = scratch + "/gdal-reference.hdr";
    QFile::remove(bil);
    QFile::remove(hdr);
    if (run(QString("gdal_translate -q -of EHdr -ot Float32 '%1' '%2'").arg(file, bil))) {
        EXPECT_TRUE(readEhdrFloat(bil, hdr, grid)) << file.toStdString();
    }
    return grid;
}
