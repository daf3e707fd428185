#pragma once
// The image raster handler and its loader as the map component meets them:
// copies in a folder of their own with the six format libraries (or test
// stand-ins under their names), loaded by path, bound by name. Fixtures are
// made with ImageMagick's convert (and netpbm where convert does not write
// a layout) from a picture the test draws, and read back with the same
// tools to check what the handler delivers.
#include "GridSupport.h"
#include "IffRecords.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <vector>

inline const char *const FORMAT_LIBRARIES[] = {"ardwell.so",  "cressop.so", "umbrast.so",
                                               "halvorne.so", "ostrey.so",  "wendimar.so"};

// The handler's exports.
struct Rostevin {
    RH_IdentifyFn identify = nullptr;
    RH_IsFormatFn isFormat = nullptr;
    int (*open)(RasterRecord *, const char *, std::int32_t) = nullptr;
    RH_CloseFn close = nullptr;
    RH_StartDrawFn startDraw = nullptr;
    RH_EndDrawFn endDraw = nullptr;
    RH_GetLineFn getLine = nullptr;
    RH_GetLastErrorFn lastError = nullptr;
};

// The loader's exports.
struct Loader {
    HifflIdentifyFn identify = nullptr;
    HifflRecordFn load = nullptr, unload = nullptr, close = nullptr;
    HifflOpenFn open = nullptr;
    HifflReadFn read = nullptr;
    HifflWriteFn write = nullptr;
    HifflSeekFn seek = nullptr;
    HifflControlFn control = nullptr;
    HifflLibraryTableFn table = nullptr;
    DmOpenFn dmOpen = nullptr;
    DmCloseFn dmClose = nullptr;
    DmReadFn dmRead = nullptr;
    DmWriteFn dmWrite = nullptr;
    DmSeekFn dmSeek = nullptr;
};

class ImageFolder {
public:
    // Copies the handler, the loader and the format libraries, and then
    // `extra` (file in the build's bin folder, name here), which may stand
    // in for one of them.
    explicit ImageFolder(std::initializer_list<std::pair<QString, QString>> extra = {})
    {
        copy("rostevin.rhv", "rostevin.rhv");
        copy("calvrex.so", "calvrex.so");
        for (const char *library : FORMAT_LIBRARIES)
            copy(library, library);
        for (const auto &[from, to] : extra)
            copy(from, to);
        EXPECT_TRUE(handler.open(path("rostevin.rhv").toStdString())) << handler.error();
        EXPECT_TRUE(loaderModule.open(path("calvrex.so").toStdString())) << loaderModule.error();
        bind(handler, rh.identify, "RH_Identify");
        bind(handler, rh.isFormat, "RH_IsFormat");
        bind(handler, rh.open, "RH_Open");
        bind(handler, rh.close, "RH_Close");
        bind(handler, rh.startDraw, "RH_StartDraw");
        bind(handler, rh.endDraw, "RH_EndDraw");
        bind(handler, rh.getLine, "RH_GetLine");
        bind(handler, rh.lastError, "RH_GetLastError");
        bind(loaderModule, iff.identify, "HifflIdentify");
        bind(loaderModule, iff.load, "HifflLoadIffLib");
        bind(loaderModule, iff.unload, "HifflUnloadIffLib");
        bind(loaderModule, iff.open, "HifflOpen");
        bind(loaderModule, iff.close, "HifflClose");
        bind(loaderModule, iff.read, "HifflRead");
        bind(loaderModule, iff.write, "HifflWrite");
        bind(loaderModule, iff.seek, "HifflSeek");
        bind(loaderModule, iff.control, "HifflControl");
        bind(loaderModule, iff.table, "HifflLibraryTable");
        bind(loaderModule, iff.dmOpen, "dm_open");
        bind(loaderModule, iff.dmClose, "dm_close");
        bind(loaderModule, iff.dmRead, "dm_read");
        bind(loaderModule, iff.dmWrite, "dm_write");
        bind(loaderModule, iff.dmSeek, "dm_lseek");
    }
    ImageFolder(const ImageFolder &) = delete;

    void copy(const QString &from, const QString &to) const
    {
        QFile::remove(path(to));
        EXPECT_TRUE(QFile::copy(binFolder() + "/" + from, path(to))) << from.toStdString();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    std::string file(const QString &name) const { return path(name).toStdString(); }

    QTemporaryDir dir;
    platform::Module handler, loaderModule;
    Rostevin rh;
    Loader iff;

private:
    template <typename Fn> static void bind(const platform::Module &m, Fn &fn, const char *name)
    {
        fn = m.function<Fn>(name);
        EXPECT_NE(fn, nullptr) << name;
    }
};

// A picture with many colours, edges and gradients, as a binary PPM.
inline QByteArray picture(int width, int height, int seed = 0)
{
    QByteArray ppm = QString("P6\n%1 %2\n255\n").arg(width).arg(height).toLatin1();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = (x / 7 + y / 5 + seed) % 3 == 0;
            ppm.append(char((x * 255 / std::max(1, width - 1) + seed * 40) & 255));
            ppm.append(char(edge ? 255 - (y * 255 / std::max(1, height - 1)) : (x * y + seed) & 255));
            ppm.append(char(((x ^ y) * 13 + seed * 7) & 255));
        }
    return ppm;
}

// Red, green and blue bytes of every pixel, row by row from the top.
struct Pixels {
    int width = 0, height = 0;
    QByteArray rgb;
    const std::uint8_t *at(int x, int y) const
    {
        return reinterpret_cast<const std::uint8_t *>(rgb.constData()) +
               3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
    }
};

// What ImageMagick decodes from `file` (a frame may be given as "file[n]"),
// turned the way the file says it is to be shown (ImageMagick keeps a TGA's
// rows in the file's order otherwise).
inline Pixels imageMagickPixels(const QString &file, const QString &scratch)
{
    Pixels p;
    const QString out = scratch + "/reference.rgb";
    QFile::remove(out);
    if (!run(QString("convert '%1' -auto-orient -alpha off -depth 8 rgb:'%2'").arg(file, out)))
        return p;
    p.rgb = readAll(out);
    const QString name = file.section('[', 0, 0);
    const QString frame = file.contains('[') ? "[" + file.section('[', 1) : QString();
    const QString command = QString("identify -format '%w %h' '%1%2'").arg(name, frame);
    FILE *pipe = popen(command.toLocal8Bit().constData(), "r");
    if (pipe) {
        if (std::fscanf(pipe, "%d %d", &p.width, &p.height) != 2)
            p.width = p.height = 0;
        pclose(pipe);
    }
    EXPECT_EQ(qsizetype(p.width) * p.height * 3, p.rgb.size()) << file.toStdString();
    return p;
}

// What netpbm decodes from a PCX file.
inline Pixels netpbmPcxPixels(const QString &file, const QString &scratch)
{
    const QString ppm = scratch + "/reference.ppm";
    run(QString("pcxtoppm -quiet '%1' > '%2'").arg(file, ppm));
    return imageMagickPixels(ppm, scratch);
}

// A handler's row of one pixel kind, pixel by pixel as red, green, blue:
// palette kinds through the raster's palette, grey through the palette's
// position (index x 255 / (count - 1)), one bit a pixel from the bit offset.
inline void rowColour(const RasterRecord &raster, const std::uint8_t *line, int bitOffset, int columns,
                      std::vector<std::uint8_t> &out)
{
    out.assign(std::size_t(3 * columns), 0);
    const PaletteRecord *palette = raster.palette;
    for (int x = 0; x < columns; ++x) {
        std::uint8_t *px = &out[std::size_t(3 * x)];
        if (raster.pixelKind == PIXELS_RGB) {
            std::memcpy(px, line + 3 * x, 3);
            continue;
        }
        unsigned index = 0;
        if (raster.pixelKind == PIXELS_BITS) {
            const int bit = bitOffset + x;
            index = (line[bit / 8] >> (7 - bit % 8)) & 1;
        } else {
            index = line[x];
        }
        if (raster.pixelKind == PIXELS_GREY) {
            const unsigned count = palette ? palette->count : 256;
            std::memset(px, int(index * 255 / std::max(1u, count - 1)), 3);
        } else if (palette && index < palette->count) {
            std::memcpy(px, palette->entries + 3 * index, 3);
        }
    }
}

// Draws `span` of an open raster, the rows in the order given, and counts
// the pixels that differ from `expected` (compared under `mask`, so that
// 5-bit channels compare their five bits).
inline long drawMismatches(const Rostevin &rh, RasterRecord &raster, const GridRect &span, const Pixels &expected,
                           const std::vector<int> &rows, double s = 0, std::uint8_t mask = 0xFF)
{
    std::int32_t width = -1;
    EXPECT_EQ(rh.startDraw(&raster, nullptr, &span, s, &width), 1) << "status " << raster.status;
    EXPECT_EQ(width, span.right - span.left);
    long wrong = 0;
    std::vector<std::uint8_t> got;
    for (int row : rows) {
        std::uint8_t *line = nullptr;
        std::int16_t bitOffset = -1;
        if (rh.getLine(&raster, row, &line, &bitOffset) != 1 || !line) {
            ADD_FAILURE() << "row " << row << " status " << raster.status;
            return -1;
        }
        rowColour(raster, line, bitOffset, width, got);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t *want = expected.at(span.left + x, row);
            const std::uint8_t *have = &got[std::size_t(3 * x)];
            const int differ = ((have[0] ^ want[0]) & mask ? 1 : 0) + ((have[1] ^ want[1]) & mask ? 1 : 0) +
                               ((have[2] ^ want[2]) & mask ? 1 : 0);
            if (differ && wrong == 0)
                ADD_FAILURE() << "first difference at column " << span.left + x << " row " << row << ": "
                              << int(have[0]) << "," << int(have[1]) << "," << int(have[2]) << " instead of "
                              << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
            wrong += differ;
        }
    }
    EXPECT_EQ(rh.endDraw(&raster), 1);
    return wrong;
}

inline std::vector<int> rowsOf(int top, int bottom, int step = 1)
{
    std::vector<int> rows;
    for (int r = top; r < bottom; r += step)
        rows.push_back(r);
    return rows;
}

// What the loader's format library reports for a file.
inline IffRecord libraryView(const Loader &iff, const std::string &file)
{
    IffRecord record {};
    const char *library = nullptr;
    EXPECT_EQ(iff.identify(file.c_str(), 1, &library), IFF_OK);
    if (!library)
        return record;
    record.libraryName = library;
    EXPECT_EQ(iff.load(&record), IFF_OK);
    EXPECT_EQ(iff.open(&record, file.c_str(), IFF_READ), IFF_OK) << file;
    iff.close(&record);
    iff.unload(&record);
    return record;
}
