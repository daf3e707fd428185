// The satellite scene handler loaded as the map component loads it, by its
// exported names: scenes made by GDAL and read back against GDAL's reading
// in every way of reading, the header and side-file rules, the cache plan,
// what the cache keeps from draw to draw, and damaged input.
#include "GridSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace {

// The handler's exports by their names.
struct Tindrel {
    // Loads the handler from the build's binary folder; a failed load fails the current test with
    // the loader's error, but the object is still built.
    Tindrel() : module((binFolder() + "/tindrel.rhd").toStdString()) { EXPECT_TRUE(module.isOpen()) << module.error(); }
    // A missing export is reported as a test failure naming it, and the null pointer is still
    // returned to the caller.
    template <typename Fn> Fn fn(const char *name) const
    {
        auto f = module.function<Fn>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    // Must stay declared above the function pointers: members are initialized in declaration
    // order, and their initializers look names up in this module.
    platform::Module module;
    RH_IdentifyFn identify = fn<RH_IdentifyFn>("RH_Identify");
    RH_IsFormatFn isFormat = fn<RH_IsFormatFn>("RH_IsFormat");
    RH_OpenFn open = fn<RH_OpenFn>("RH_Open");
    RH_StartDrawFn startDraw = fn<RH_StartDrawFn>("RH_StartDraw");
    RH_GetLineFn getLine = fn<RH_GetLineFn>("RH_GetLine");
    RH_EndDrawFn endDraw = fn<RH_EndDrawFn>("RH_EndDraw");
    RH_CloseFn close = fn<RH_CloseFn>("RH_Close");
    RH_GetLastErrorFn lastError = fn<RH_GetLastErrorFn>("RH_GetLastError");
};

// A function-local static: the handler is loaded on first use, shared by every test in the run,
// and destroyed only at program exit.
const Tindrel &tindrel()
{
    static const Tindrel t;
    return t;
}

// An image as bands of rows of bytes.
struct Image {
    // width and height are in pixels; bands counts the planes held in values.
    int width = 0, height = 0, bands = 0;
    std::vector<std::uint8_t> values; // band by band, row by row
    // Planar layout, (band x height + row) x width + column; in a 5 x 3 image, band 1, row 2,
    // column 4 is (1 x 3 + 2) x 5 + 4 = 29.
    int at(int band, int row, int column) const
    {
        return values[(std::size_t(band) * std::size_t(height) + std::size_t(row)) * std::size_t(width) +
                      std::size_t(column)];
    }
};

// A fixed pattern that differs from pixel to pixel and band to band.
std::uint8_t pattern(int band, int row, int column, int generation = 0)
{
    // Mixes column, row + 1 and band + 7 x generation, so each step of generation moves the band
    // term by 7. The same arguments always give the same byte, which lets the tests rebuild
    // expected pixels instead of storing them.
    std::uint32_t v = std::uint32_t(column) * 2654435761u ^ std::uint32_t(row + 1) * 40503u ^
                      std::uint32_t(band + 7 * generation) * 977u;
    v ^= v >> 15;
    v *= 2246822519u;
    // Keeps bits 23 to 30 of the mixed value once cast to eight bits.
    return std::uint8_t(v >> 23);
}

// One band as a binary PGM, three as a PPM: sources GDAL translates.
void writePnm(const QString &path, const Image &image)
{
    // A one-band image is written as P5 and any other as P6, which holds three bands; the header
    // is the magic, the size and a maximum of 255.
    QByteArray bytes =
        QString("%1\n%2 %3\n255\n").arg(image.bands == 1 ? "P5" : "P6").arg(image.width).arg(image.height).toLatin1();
    // PNM interleaves bands within each pixel, so the loops run row, column, band, unlike Image's
    // planar order.
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            for (int b = 0; b < image.bands; ++b)
                bytes.append(char(image.at(b, r, c)));
    writeAll(path, bytes);
}

// levels limits the values to 0 .. levels - 1 by taking the pattern modulo it: 2 gives the 0s and
// 1s of a one-bit scene, 5 the indexes of a five-colour palette.
Image makeImage(int width, int height, int bands, int levels = 256)
{
    Image image {width, height, bands, {}};
    image.values.resize(std::size_t(width) * std::size_t(height) * std::size_t(bands));
    for (int b = 0; b < bands; ++b)
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                image.values[(std::size_t(b) * std::size_t(height) + std::size_t(r)) * std::size_t(width) +
                             std::size_t(c)] = std::uint8_t(pattern(b, r, c) % levels);
    return image;
}

// Keys are upper-cased and values kept as written; a line of fewer than two fields is skipped, and
// a later line overwrites an earlier one. A missing key read with operator[] gives an empty
// string, which toInt turns into 0.
std::map<QString, QString> headerKeys(const QString &path)
{
    std::map<QString, QString> keys;
    for (const QByteArray &line : readAll(path).split('\n')) {
        const QStringList f = QString::fromLatin1(line).simplified().split(' ');
        if (f.size() >= 2)
            keys[f[0].toUpper()] = f[1];
    }
    return keys;
}

// What GDAL reads from a file, as bytes, through an 8-bit BIL copy of it.
Image gdalPixels(const QString &file, const QString &scratch, const QString &options = "")
{
    // Earlier outputs are removed first, so a translate that fails cannot leave a stale reference
    // behind to be read.
    const QString bil = scratch + "/gdal-reference.bil", hdr = scratch + "/gdal-reference.hdr";
    QFile::remove(bil);
    QFile::remove(hdr);
    Image image;
    // options go before the file, e.g. "-expand rgb"; on failure the returned image has width 0,
    // which expectGdalAgrees turns into a test failure.
    if (!run(QString("gdal_translate -q -of EHdr -ot Byte %1 '%2' '%3'").arg(options, file, bil)))
        return image;
    auto keys = headerKeys(hdr);
    image.width = keys["NCOLS"].toInt();
    image.height = keys["NROWS"].toInt();
    image.bands = keys["NBANDS"].toInt();
    const QByteArray bytes = readAll(bil);
    // NCOLS x NROWS x NBANDS bytes, one per pixel per band, since the copy is forced to Byte.
    EXPECT_EQ(bytes.size(), qsizetype(image.width) * image.height * image.bands);
    // BIL: each row holds its bands one after the other.
    image.values.resize(std::size_t(bytes.size()));
    // Reorders BIL (row, then band, then column) into planar order; with width 4 and 3 bands, row
    // 1, band 2, column 0 comes from byte (1 x 3 + 2) x 4 = 20.
    for (int r = 0; r < image.height; ++r)
        for (int b = 0; b < image.bands; ++b)
            for (int c = 0; c < image.width; ++c)
                image.values[(std::size_t(b) * std::size_t(image.height) + std::size_t(r)) * std::size_t(image.width) +
                             std::size_t(c)] =
                    std::uint8_t(bytes[qsizetype((qsizetype(r) * image.bands + b) * image.width + c)]);
    return image;
}

// Rewrites the whole file with the text added at its end.
void appendText(const QString &path, const QByteArray &text) { writeAll(path, readAll(path) + text); }

// One open scene.
struct Raster {
    // Zero-initialized before the open, so fields the handler leaves alone read 0.
    RasterRecord record {};
    // 0 after a successful open, else the handler's last error code for the record, e.g. 5 for a
    // refused scene.
    int status = -1;
    Raster(const QString &file, std::int32_t allowance)
    {
        // The file name is passed in the local 8-bit encoding.
        status = tindrel().open(&record, file.toLocal8Bit().constData(), allowance) ? 0 : tindrel().lastError(&record);
    }
    // Closes whether or not the open succeeded.
    ~Raster() { tindrel().close(&record); }
    // Not copyable: two copies would close one record twice.
    Raster(const Raster &) = delete;
    Raster &operator=(const Raster &) = delete;
};

// The pixels of one draw: for each row asked, the values of its pixels
// (three for red, green and blue; else the palette index or the bit).
struct Drawn {
    // -1 until startDraw has been called; after that, 0 or the error code of a refused start.
    int startStatus = -1;
    // The first getLine error; rows stop there, so rows holds only the lines read before it.
    int lineStatus = 0;
    std::vector<std::vector<int>> rows;
};

// The first rectangle argument is passed as null. width starts at -1, so a start that does not set
// it fails the check against right - left.
Drawn draw(RasterRecord &record, GridRect rect, double s, std::vector<int> rows = {})
{
    Drawn out;
    std::int32_t width = -1;
    out.startStatus = tindrel().startDraw(&record, nullptr, &rect, s, &width) ? 0 : tindrel().lastError(&record);
    if (out.startStatus != 0)
        return out;
    EXPECT_EQ(width, rect.right - rect.left);
    // With no rows given, every row from top to bottom - 1, in order.
    if (rows.empty())
        for (int r = rect.top; r < rect.bottom; ++r)
            rows.push_back(r);
    for (int row : rows) {
        std::uint8_t *line = nullptr;
        std::int16_t bitOffset = -1;
        if (!tindrel().getLine(&record, row, &line, &bitOffset)) {
            out.lineStatus = tindrel().lastError(&record);
            break;
        }
        EXPECT_EQ(record.status, 0);
        std::vector<int> pixels;
        for (int i = 0; i < width; ++i) {
            // PIXELS_RGB lines hold three bytes per pixel, and PIXELS_BITS lines hold packed bits
            // starting bitOffset bits into the first byte; every other kind gives one byte per
            // pixel.
            switch (record.pixelKind) {
            case PIXELS_RGB:
                for (int k = 0; k < 3; ++k)
                    pixels.push_back(line[3 * i + k]);
                break;
            case PIXELS_BITS: {
                // Bits are taken most significant first: with bitOffset 3, pixel 6 is bit 9, found
                // in byte 1 at shift 7 - 1 = 6.
                const int bit = bitOffset + i;
                pixels.push_back((line[bit / 8] >> (7 - bit % 8)) & 1);
                break;
            }
            default:
                pixels.push_back(line[i]);
            }
        }
        out.rows.push_back(std::move(pixels));
    }
    // Also reached after a failed getLine, so every draw that started is ended.
    EXPECT_EQ(tindrel().endDraw(&record), 1);
    return out;
}

// The pixels GDAL's image gives for the same rows, in the bands shown as
// red, green and blue (or the one band).
std::vector<int> expectedRow(const Image &image, const int bands[3], int row, int left, int right)
{
    // bands are 1-based, as in BAND_RGB: {3, 1, 2} takes planar band 2 as red. A one-band image
    // ignores bands and gives one value per pixel.
    std::vector<int> pixels;
    for (int c = left; c < right; ++c) {
        if (image.bands == 1) {
            pixels.push_back(image.at(0, row, c));
            continue;
        }
        for (int k = 0; k < 3; ++k)
            pixels.push_back(image.at(bands[k] - 1, row, c));
    }
    return pixels;
}

// The temporary directory belongs to the fixture, so each test gets its own and it is removed
// afterwards.
class TindrelScenes : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    // A one-band 8-bit scene made by GDAL's EHdr writer, with the band
    // keyword GDAL does not write.
    QString gdalScene(const QString &name, const Image &image)
    {
        // The PGM source becomes name.bil with name.hdr beside it. BAND_RGB is appended because
        // the handler refuses a header without it (the "no BAND_RGB" case of HeaderRules).
        writePnm(path(name + ".pgm"), image);
        run(QString("gdal_translate -q -of EHdr '%1' '%2'").arg(path(name + ".pgm"), path(name + ".bil")));
        appendText(path(name + ".hdr"), "BAND_RGB 1 1 1\n");
        return path(name + ".bil");
    }
};

} // namespace

TEST(Tindrel, IdentifiesItself)
{
    HandlerInfo info {};
    ASSERT_EQ(tindrel().identify(&info), 1);
    EXPECT_EQ(info.version, 2);
    EXPECT_STREQ(info.name, "TINDREL.RHD");
    EXPECT_STREQ(info.description, "Tindrel Image Format Handler");
    ASSERT_EQ(info.extensionCount, 1);
    EXPECT_STREQ(info.extensions[0], "bil");
}

namespace {

// allowance goes to open and decides what is cached, as CachePlan shows (65,000 holds nothing, and
// larger allowances hold more blocks); s is handed to startDraw as given.
struct Reading {
    const char *name;
    std::int32_t allowance;
    double s;
};

// Every way of reading: one buffer a draw or a cache of one, three or
// every block, rows from blocks or straight from the file.
// clang-format off
const Reading READINGS[] = {
    {"one buffer of blocks", 65000, 0},   {"one buffer, direct", 65000, 1e6},
    {"a cache of one block", 100000, 0},  {"a cache of three blocks", 200000, 0.5},
    {"a cache of every block", 50000000, 0}, {"a cache, direct", 50000000, 1e6},
};
// clang-format on

struct Draw {
    // {left, top, right, bottom}, with right and bottom exclusive, as draw takes them.
    GridRect rect;
    std::vector<int> rows; // in this order; every row of the rectangle when empty
};

// For 700 x 300 the rectangles are the whole scene, 13,7 to 695,289, the last nine columns from
// row 100, the last column, the last row, columns 3 to 696 with the scattered rows, and 351,2 to
// 527,150.
std::vector<Draw> usualDraws(int w, int h)
{
    // Runs down from the last row by 3, then up from row 1 by 5, so rows come out of order and
    // some twice: for h = 300 it is 299, 296, ..., 2, then 1, 6, ..., 296.
    std::vector<int> scattered;
    for (int r = h - 1; r >= 0; r -= 3)
        scattered.push_back(r);
    for (int r = 1; r < h; r += 5)
        scattered.push_back(r);
    // clang-format off
    return {{{0, 0, w, h}, {}},          {{13, 7, w - 5, h - 11}, {}}, {{w - 9, h / 3, w, h}, {}},
            {{w - 1, 0, w, h}, {}},      {{0, h - 1, w, h}, {}},       {{3, 0, w - 3, h}, scattered},
            {{w / 2 + 1, 2, w / 2 + 2 + w / 4, h / 2}, {}}};
    // clang-format on
}

// Draws `draws` in every way of reading and compares each pixel with
// GDAL's; palette indexes are compared through the palette.
void expectGdalAgrees(const QString &file, const Image &gdal, const int bands[3], const std::vector<Draw> &draws,
                      bool throughPalette = false)
{
    // A failed gdalPixels gives width 0 and stops the comparison here.
    ASSERT_GT(gdal.width, 0);
    for (const Reading &reading : READINGS) {
        SCOPED_TRACE(reading.name);
        // A fresh open for each reading, so each one starts with an empty cache; the draws within
        // one reading share it, in the order given.
        Raster raster(file, reading.allowance);
        ASSERT_EQ(raster.status, 0) << file.toStdString();
        ASSERT_EQ(raster.record.width, gdal.width);
        ASSERT_EQ(raster.record.height, gdal.height);
        for (const Draw &d : draws) {
            SCOPED_TRACE(testing::Message() << "rectangle " << d.rect.left << "," << d.rect.top << " to "
                                            << d.rect.right << "," << d.rect.bottom);
            const Drawn drawn = draw(raster.record, d.rect, reading.s, d.rows);
            ASSERT_EQ(drawn.startStatus, 0);
            ASSERT_EQ(drawn.lineStatus, 0);
            // The row list is rebuilt the way draw builds it, so row k of the result is compared
            // with rows[k].
            std::vector<int> rows = d.rows;
            for (int r = d.rect.top; d.rows.empty() && r < d.rect.bottom; ++r)
                rows.push_back(r);
            ASSERT_EQ(drawn.rows.size(), rows.size());
            for (std::size_t k = 0; k < rows.size(); ++k) {
                std::vector<int> ours = drawn.rows[k];
                // Each index becomes its three palette entries, to match GDAL's -expand rgb output
                // of three values per pixel.
                if (throughPalette) {
                    const PaletteRecord *p = raster.record.palette;
                    ASSERT_NE(p, nullptr);
                    std::vector<int> rgb;
                    for (int index : ours)
                        for (int c = 0; c < 3; ++c)
                            rgb.push_back(p->entries[3 * index + c]);
                    ours = rgb;
                }
                const std::vector<int> theirs = expectedRow(gdal, bands, rows[k], d.rect.left, d.rect.right);
                ASSERT_EQ(ours.size(), theirs.size());
                // The reported position counts values, not pixels: there are three per pixel in
                // RGB and palette comparisons.
                const auto diff = std::mismatch(ours.begin(), ours.end(), theirs.begin());
                ASSERT_TRUE(diff.first == ours.end()) << "row " << rows[k] << ", value " << (diff.first - ours.begin())
                                                      << ": " << *diff.first << " where GDAL reads " << *diff.second;
            }
        }
    }
}

// expectedRow ignores the band list for one-band images; this array only fills the argument.
const int ONE_BAND[3] = {1, 1, 1};

} // namespace

TEST_F(TindrelScenes, OneBandOf8BitsReadsAsGdalReadsIt)
{
    const QString file = gdalScene("scene", makeImage(700, 300, 1));
    // The reference is GDAL's reading of the very file the handler opens.
    expectGdalAgrees(file, gdalPixels(file, dir.path()), ONE_BAND, usualDraws(700, 300));
}

TEST_F(TindrelScenes, RowsWiderThanABlockReadStraightFromTheFile)
{
    // Rows over 65,000 bytes are always read directly, in 64 KiB chunks:
    // spans just under, at and just over one and two chunks.
    const int w = 131075;
    // 131,075 is two chunks of 65,536 and 3 bytes, so a full row ends in a three-byte third chunk.
    // The draws cover 65,535, 65,536 and 65,537 bytes, then 131,072, then from column 2 with rows
    // 2, 0, 1, and finally the last pixel alone.
    const QString file = gdalScene("wide", makeImage(w, 3, 1));
    // clang-format off
    const std::vector<Draw> draws = {{{0, 0, 65535, 3}, {}},   {{0, 0, 65536, 3}, {}},     {{9, 0, 65546, 3}, {}},
                                     {{0, 0, 131072, 3}, {}},  {{2, 0, w, 3}, {2, 0, 1}},  {{w - 1, 0, w, 3}, {}}};
    // clang-format on
    expectGdalAgrees(file, gdalPixels(file, dir.path()), ONE_BAND, draws);
}

TEST_F(TindrelScenes, OneBitScenesReadAsGdalReadsThem)
{
    // GDAL's EHdr writer gives the header of a one-bit scene (its rows
    // rounded up to whole bytes); the packed bits come from its TIFF
    // writer, whose single uncompressed strip ends the file. (GDAL 3.6's
    // EHdr driver writes and reads a byte for each pixel whatever NBITS says.)
    const int w = 203, h = 120;
    // levels 2 gives pixels of 0 and 1.
    const Image bits = makeImage(w, h, 1, 2);
    writePnm(path("bits.pgm"), bits);
    // BLOCKYSIZE equal to the height makes one strip of all 120 rows.
    run(QString("gdal_translate -q -of GTiff -co NBITS=1 -co COMPRESS=NONE -co BLOCKYSIZE=%1 '%2' '%3'")
            .arg(h)
            .arg(path("bits.pgm"), path("bits.tif")));
    run(QString("gdal_translate -q -of EHdr -co NBITS=1 '%1' '%2'").arg(path("bits.pgm"), path("header.bil")));
    auto keys = headerKeys(path("header.hdr"));
    ASSERT_EQ(keys["NBITS"], "1");
    // 203 pixels round up to (203 + 7) / 8 = 26 bytes a row.
    ASSERT_EQ(keys["BANDROWBYTES"].toInt(), (w + 7) / 8);
    const QByteArray tif = readAll(path("bits.tif"));
    // The strip is 120 x 26 = 3,120 bytes, so every byte before it is header to skip.
    const qsizetype skip = tif.size() - qsizetype(h) * ((w + 7) / 8);
    ASSERT_GT(skip, 0);
    // The whole TIFF becomes the image, with its own header passed over by SKIPBYTES.
    writeAll(path("bits.bil"), tif);
    writeAll(path("bits.hdr"),
             readAll(path("header.hdr")) + QString("SKIPBYTES %1\nBAND_RGB 1 1 1\n").arg(skip).toLatin1());

    // The reference comes from the TIFF, independent of the handler's file and header.
    const Image gdal = gdalPixels(path("bits.tif"), dir.path());
    // Unaligned spans read directly must reach their last pixels.
    std::vector<Draw> draws = usualDraws(w, h);
    // From pixel 3, so the span starts in the middle of a byte.
    draws.push_back({{3, 0, w, h}, {}});
    // One pixel of column 1 over rows 5 to 8.
    draws.push_back({{1, 5, 2, 9}, {}});
    // Pixels 200 to 202, the three real bits of the last byte; its other five bits are padding.
    draws.push_back({{200, 0, 203, h}, {}});
    expectGdalAgrees(path("bits.bil"), gdal, ONE_BAND, draws);
    // A separate open, so the record itself can be examined.
    Raster raster(path("bits.bil"), 1000000);
    EXPECT_EQ(raster.record.pixelKind, PIXELS_BITS);
    ASSERT_NE(raster.record.palette, nullptr);
    ASSERT_EQ(raster.record.palette->count, 2u);
    // The six values of the two entries.
    const std::vector<int> blackWhite(raster.record.palette->entries, raster.record.palette->entries + 6);
    EXPECT_EQ(blackWhite, (std::vector<int> {0, 0, 0, 255, 255, 255}));
}

TEST_F(TindrelScenes, ThreeBandsWithRecordSkipBytesReadAsGdalReadsThem)
{
    // GDAL's three-band scene rewritten with bytes before the first row and
    // before each band row; GDAL reads the rewritten file (each band raw at
    // its own offset) as it read its own.
    const int w = 613, h = 250, skip = 11, recordSkip = 5;
    // 613 x 250 x 3 planar values become an interleaved PPM, then GDAL's own BIL.
    writePnm(path("colour.ppm"), makeImage(w, h, 3));
    run(QString("gdal_translate -q -of EHdr '%1' '%2'").arg(path("colour.ppm"), path("plain.bil")));
    const QByteArray plain = readAll(path("plain.bil"));
    // 613 x 250 x 3 = 459,750 bytes, with nothing between rows.
    ASSERT_EQ(plain.size(), qsizetype(w) * h * 3);
    // 11 filler bytes, then each of the 750 band rows behind 5 filler bytes; in BIL the w-byte
    // runs are already band rows in row-then-band order.
    QByteArray scene(skip, char(0xEE));
    for (int row = 0; row < h * 3; ++row)
        scene += QByteArray(recordSkip, char(0xDD)) + plain.mid(qsizetype(row) * w, w);
    writeAll(path("colour.bil"), scene);
    // Band rows and total rows left to their defaults.
    writeAll(path("colour.hdr"), QString("NCOLS %1\nNROWS %2\nNBANDS 3\nNBITS 8\nSKIPBYTES %3\nRECORDSKIPBYTES %4\n"
                                         "BAND_RGB 3 1 2\n")
                                     .arg(w)
                                     .arg(h)
                                     .arg(skip)
                                     .arg(recordSkip)
                                     .toLatin1());
    // Band b starts at skip + recordSkip + b x (recordSkip + w), and each row is 3 x (recordSkip +
    // w) further on: band 2 starts at 11 + 5 + 2 x 618 = 1,252, and rows are 1,854 bytes apart.
    QString vrt = QString("<VRTDataset rasterXSize=\"%1\" rasterYSize=\"%2\">\n").arg(w).arg(h);
    for (int b = 0; b < 3; ++b)
        vrt += QString(" <VRTRasterBand dataType=\"Byte\" band=\"%1\" subClass=\"VRTRawRasterBand\">\n"
                       "  <SourceFilename relativetoVRT=\"1\">colour.bil</SourceFilename>\n"
                       "  <ImageOffset>%2</ImageOffset><PixelOffset>1</PixelOffset><LineOffset>%3</LineOffset>\n"
                       " </VRTRasterBand>\n")
                   .arg(b + 1)
                   .arg(skip + recordSkip + b * (recordSkip + w))
                   .arg(3 * (recordSkip + w));
    writeAll(path("colour.vrt"), (vrt + "</VRTDataset>\n").toLatin1());
    const Image gdal = gdalPixels(path("colour.vrt"), dir.path());
    // GDAL reads the rewritten file as it reads the plain one, which confirms the VRT offsets.
    EXPECT_EQ(gdal.values, gdalPixels(path("plain.bil"), dir.path()).values);
    // BAND_RGB 3 1 2: red from band 3, green from band 1, blue from band 2.
    const int bands[3] = {3, 1, 2};
    expectGdalAgrees(path("colour.bil"), gdal, bands, usualDraws(w, h));
}

TEST_F(TindrelScenes, PaletteFilesAsGdalWritesThem)
{
    // GDAL writes a palette file beside a scene with a colour table; its
    // colours for each pixel are the reference.
    const int w = 97, h = 41;
    // 97 x 41 indexes from 0 to 4, one byte each, as a raw file.
    writeAll(path("indexes.raw"),
             QByteArray(reinterpret_cast<const char *>(makeImage(w, h, 1, 5).values.data()), qsizetype(w) * h));
    // A palette band over the raw file, with five colour entries, one per index.
    writeAll(path("indexes.vrt"),
             QString("<VRTDataset rasterXSize=\"%1\" rasterYSize=\"%2\">\n"
                     " <VRTRasterBand dataType=\"Byte\" band=\"1\" subClass=\"VRTRawRasterBand\">\n"
                     "  <ColorInterp>Palette</ColorInterp>\n  <ColorTable>\n"
                     "   <Entry c1=\"255\" c2=\"0\" c3=\"0\" c4=\"255\"/>\n"
                     "   <Entry c1=\"0\" c2=\"128\" c3=\"7\" c4=\"255\"/>\n"
                     "   <Entry c1=\"9\" c2=\"8\" c3=\"250\" c4=\"255\"/>\n"
                     "   <Entry c1=\"77\" c2=\"1\" c3=\"200\" c4=\"255\"/>\n"
                     "   <Entry c1=\"254\" c2=\"253\" c3=\"252\" c4=\"255\"/>\n"
                     "  </ColorTable>\n"
                     "  <SourceFilename relativetoVRT=\"1\">indexes.raw</SourceFilename>\n"
                     "  <ImageOffset>0</ImageOffset><PixelOffset>1</PixelOffset><LineOffset>%1</LineOffset>\n"
                     " </VRTRasterBand>\n</VRTDataset>\n")
                 .arg(w)
                 .arg(h)
                 .toLatin1());
    // The colour table makes GDAL write indexes.clr beside indexes.bil.
    run(QString("gdal_translate -q -of EHdr '%1' '%2'").arg(path("indexes.vrt"), path("indexes.bil")));
    ASSERT_TRUE(QFile::exists(path("indexes.clr")));
    appendText(path("indexes.hdr"), "BAND_RGB 1 1 1\n");
    // -expand rgb makes the reference three bands of colour rather than indexes.
    const Image gdal = gdalPixels(path("indexes.bil"), dir.path(), "-expand rgb");
    ASSERT_EQ(gdal.bands, 3);
    // The expanded bands in order: red, green, blue.
    const int rgb[3] = {1, 2, 3};
    expectGdalAgrees(path("indexes.bil"), gdal, rgb, usualDraws(w, h), true);
    // An allowance of 0 also opens; only the record is examined.
    Raster raster(path("indexes.bil"), 0);
    EXPECT_EQ(raster.record.pixelKind, PIXELS_PALETTE);
    // 256 entries, though the .clr lists five.
    ASSERT_EQ(raster.record.palette->count, 256u);
    EXPECT_EQ(raster.record.palette->magic, 0xFAFAu);
    EXPECT_EQ(raster.record.palette->entries[3 * 200 + 1], 0); // unlisted entries are black
}

namespace {

// A scene written byte by byte: `image` as band-interleaved rows after
// `skip` bytes, each band row after `recordSkip` bytes, with `header`.
void writeScene(const QString &bil, const Image &image, const QByteArray &header, int skip = 0, int recordSkip = 0)
{
    // Filler bytes for the leading skip and for each band row's record skip, so any of them read
    // as pixels would show.
    QByteArray bytes(skip, char(0xEE));
    for (int r = 0; r < image.height; ++r)
        for (int b = 0; b < image.bands; ++b) {
            bytes += QByteArray(recordSkip, char(0xDD));
            for (int c = 0; c < image.width; ++c)
                bytes += char(image.at(b, r, c));
        }
    writeAll(bil, bytes);
    // The header path swaps the last four characters, ".bil", for ".hdr".
    writeAll(bil.left(bil.size() - 4) + ".hdr", header);
}

// Empties `dir` of earlier cases and writes a scene into it; its path.
QString freshScene(const QTemporaryDir &dir, const QString &name, const Image &image, const QByteArray &header,
                   int skip = 0, int recordSkip = 0)
{
    // Removes and recreates the directory, so a .clr or .stx left by an earlier case cannot
    // linger.
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    writeScene(dir.filePath(name), image, header, skip, recordSkip);
    return dir.filePath(name);
}

QByteArray sceneHeader(int w, int h, int bands, const char *bandRgb)
{
    // bandRgb is inserted as written, e.g. "312" or "1 1 1"; no skip or row-size keywords are
    // written.
    return QString("NCOLS %1\nNROWS %2\nNBANDS %3\nNBITS 8\nBAND_RGB %4\n")
        .arg(w)
        .arg(h)
        .arg(bands)
        .arg(bandRgb)
        .toLatin1();
}

int openFiles()
{
    // Entries of /proc/self/fd, one per open descriptor of this process; only differences between
    // calls are checked.
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

} // namespace

TEST_F(TindrelScenes, HeaderRules)
{
    // The rest of a line past 100 characters is no line of its own.
    const std::string longComment = "!" + std::string(99, '-') + "NCOLS 4";
    // longComment is "!" and 99 dashes, 100 characters, so "NCOLS 4" begins at character 101, and
    // the last case is refused for having no NCOLS.
    const struct {
        const char *what;
        std::string header;
        // The size the image file is given: 4 x 2 one-byte pixels need 8, and 7 or 9 is refused.
        // SKIPBYTES 3 makes 11, and RECORDSKIPBYTES 4 puts 4 bytes before each row, giving 2 x (4
        // + 4) = 16. Three bands of 1,000 take 6,000, and a band row of 999 or a total row of
        // 3,001 is refused.
        qint64 bytes;
        // One-bit cases: 13 pixels take 1 whole byte or 2 rounded up per row, so 3 rows are 3 or 6
        // bytes, and without BANDROWBYTES either size is accepted; 5 pixels over 4 rows take 4
        // bytes.
        int width, height; // 0 when the scene is refused
        // clang-format off
    } cases[] = {
        {"upper case", "NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 4, 2},
        {"lower case", "ncols 512\nnrows 3\nnbands 1\nnbits 8\nband_rgb 1 1 1\n", 1536, 512, 3},
        {"comments set nothing", "!NCOLS 7\nNCOLS 4\nNROWS 2\n!NROWS 9\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 4, 2},
        {"a commented keyword only", "!NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 0, 0},
        {"a later line wins", "NCOLS 9\nNROWS 2\nNCOLS 4\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 4, 2},
        {"white space and CR LF", "NCOLS \t 4\r\nNROWS    2\r\nNBANDS 1\r\nNBITS 8\r\nBAND_RGB 1 1 1\r\n", 8, 4, 2},
        {"other keywords are ignored", "BYTEORDER I\nLAYOUT BIL\nNCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 4, 2},
        {"a keyword must begin its line", "X NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 0, 0},
        {"no NCOLS", "NROWS 2\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 0, 0},
        {"no NROWS", "NCOLS 4\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 0, 0},
        {"no NBANDS", "NCOLS 4\nNROWS 2\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 0, 0},
        {"no NBITS", "NCOLS 4\nNROWS 2\nNBANDS 1\nBAND_RGB 1 1 1\n", 8, 0, 0},
        {"no BAND_RGB", "NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\n", 8, 0, 0},
        {"a value without digits is 0", "NCOLS abc\nNROWS 2\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 0, 0},
        {"one byte too many", "NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 9, 0, 0},
        {"one byte too few", "NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 7, 0, 0},
        {"leading bytes", "NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\nSKIPBYTES 3\nBAND_RGB 1 1 1\n", 11, 4, 2},
        {"row sizes by default", "NCOLS 1000\nNROWS 2\nNBANDS 3\nNBITS 8\nBAND_RGB 1 2 3\n", 6000, 1000, 2},
        {"row sizes given", "NCOLS 1000\nNROWS 2\nNBANDS 3\nNBITS 8\nBANDROWBYTES 1000\nTOTALROWBYTES 3000\nBAND_RGB 321\n",
         6000, 1000, 2},
        {"a band row too short", "NCOLS 1000\nNROWS 2\nNBANDS 3\nNBITS 8\nBANDROWBYTES 999\nBAND_RGB 1 2 3\n", 5994, 0, 0},
        {"a total row too long", "NCOLS 1000\nNROWS 2\nNBANDS 3\nNBITS 8\nTOTALROWBYTES 3001\nBAND_RGB 1 2 3\n", 6002, 0, 0},
        {"record skip bytes", "NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\nRECORDSKIPBYTES 4\nBAND_RGB 1 1 1\n", 16, 4, 2},
        {"record skip bytes left out of the band row",
         "NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\nRECORDSKIPBYTES 4\nBANDROWBYTES 4\nBAND_RGB 1 1 1\n", 8, 0, 0},
        {"BAND_RGB as digits", "NCOLS 2\nNROWS 1\nNBANDS 3\nNBITS 8\nBAND_RGB 321\n", 6, 2, 1},
        {"BAND_RGB as fields", "NCOLS 2\nNROWS 1\nNBANDS 3\nNBITS 8\nBAND_RGB 3 2 1\n", 6, 2, 1},
        {"three bands, one shown thrice", "NCOLS 2\nNROWS 1\nNBANDS 3\nNBITS 8\nBAND_RGB 1 1 1\n", 6, 0, 0},
        {"three bands, red equal to green", "NCOLS 2\nNROWS 1\nNBANDS 3\nNBITS 8\nBAND_RGB 2 2 2\n", 6, 0, 0},
        {"three bands, a band 0", "NCOLS 2\nNROWS 1\nNBANDS 3\nNBITS 8\nBAND_RGB 3 3 0\n", 6, 0, 0},
        {"three bands, four digits", "NCOLS 2\nNROWS 1\nNBANDS 3\nNBITS 8\nBAND_RGB 1321\n", 6, 0, 0},
        {"three bands, two fields", "NCOLS 2\nNROWS 1\nNBANDS 3\nNBITS 8\nBAND_RGB 3 2\n", 6, 0, 0},
        {"one band shown as three", "NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\nBAND_RGB 1 2 3\n", 8, 0, 0},
        {"two bands", "NCOLS 4\nNROWS 2\nNBANDS 2\nNBITS 8\nBAND_RGB 1 2 1\n", 16, 0, 0},
        {"four bits", "NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 4\nBAND_RGB 1 1 1\n", 4, 0, 0},
        {"three bands of one bit", "NCOLS 8\nNROWS 2\nNBANDS 3\nNBITS 1\nBAND_RGB 1 2 3\n", 6, 0, 0},
        {"no columns", "NCOLS 0\nNROWS 2\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 0, 0, 0},
        {"negative rows", "NCOLS 4\nNROWS -2\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 0, 0},
        {"negative leading bytes", "NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\nSKIPBYTES -2\nBAND_RGB 1 1 1\n", 6, 0, 0},
        {"a value beyond 32 bits", "NCOLS 2147483648\nNROWS 1\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 0, 0},
        {"a value of twenty digits", "NCOLS 4\nNROWS 99999999999999999999\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 0, 0},
        {"an image beyond 32 bits", "NCOLS 2000000000\nNROWS 2000000000\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 0, 0},
        {"a row beyond 32 bits", "NCOLS 1000000000\nNROWS 1\nNBANDS 3\nNBITS 8\nBAND_RGB 1 2 3\n", 8, 0, 0},
        {"leading bytes at the limit", "NCOLS 4\nNROWS 2\nNBANDS 1\nNBITS 8\nSKIPBYTES 2147483647\nBAND_RGB 1 1 1\n", 8, 0,
         0},
        {"one bit, whole bytes of a row", "NCOLS 13\nNROWS 3\nNBANDS 1\nNBITS 1\nBANDROWBYTES 1\nBAND_RGB 1 1 1\n", 3, 13, 3},
        {"one bit, rows rounded up", "NCOLS 13\nNROWS 3\nNBANDS 1\nNBITS 1\nBANDROWBYTES 2\nBAND_RGB 1 1 1\n", 6, 13, 3},
        {"one bit, row size from the file (whole)", "NCOLS 13\nNROWS 3\nNBANDS 1\nNBITS 1\nBAND_RGB 1 1 1\n", 3, 13, 3},
        {"one bit, row size from the file (up)", "NCOLS 13\nNROWS 3\nNBANDS 1\nNBITS 1\nBAND_RGB 1 1 1\n", 6, 13, 3},
        {"one bit, a row too long", "NCOLS 13\nNROWS 3\nNBANDS 1\nNBITS 1\nBANDROWBYTES 3\nBAND_RGB 1 1 1\n", 9, 0, 0},
        {"one bit, rows of no bytes", "NCOLS 5\nNROWS 4\nNBANDS 1\nNBITS 1\nBANDROWBYTES 0\nBAND_RGB 1 1 1\n", 0, 0, 0},
        {"one bit, an empty file", "NCOLS 5\nNROWS 4\nNBANDS 1\nNBITS 1\nBAND_RGB 1 1 1\n", 0, 0, 0},
        {"one bit, narrower than a byte", "NCOLS 5\nNROWS 4\nNBANDS 1\nNBITS 1\nBAND_RGB 1 1 1\n", 4, 5, 4},
        {"a keyword past 100 characters", longComment + "\nNROWS 2\nNBANDS 1\nNBITS 8\nBAND_RGB 1 1 1\n", 8, 0, 0},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path("header.bil");
        QFile data(file);
        ASSERT_TRUE(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Resizing the empty file fills it with zeros; only its size matters to these cases.
        ASSERT_TRUE(data.resize(c.bytes));
        data.close();
        writeAll(path("header.hdr"), QByteArray::fromStdString(c.header));
        // isFormat answers 1 for exactly the cases that open.
        EXPECT_EQ(tindrel().isFormat(file.toLocal8Bit().constData()), c.width ? 1 : 0);
        Raster raster(file, 0);
        // Every refused header gives error 5.
        EXPECT_EQ(raster.status, c.width ? 0 : 5);
        if (c.width) {
            EXPECT_EQ(raster.record.width, c.width);
            EXPECT_EQ(raster.record.height, c.height);
        } else {
            // A refused open leaves state and palette null.
            EXPECT_EQ(raster.record.state, nullptr);
            EXPECT_EQ(raster.record.palette, nullptr);
        }
    }
    // No header beside the image.
    QFile::remove(path("header.hdr"));
    // With the header removed, the same image is neither claimed nor opened.
    EXPECT_EQ(tindrel().isFormat(path("header.bil").toLocal8Bit().constData()), 0);
    EXPECT_EQ(Raster(path("header.bil"), 0).status, 5);
}

TEST_F(TindrelScenes, BandRgbPicksTheBandsOfRedGreenAndBlue)
{
    Image image = makeImage(5, 3, 3);
    // Digits and fields, in orders that take red from each band in turn.
    for (const char *bands : {"321", "3 2 1", "1 2 3", "231", "2 1 3"}) {
        SCOPED_TRACE(bands);
        writeScene(path("order.bil"), image, sceneHeader(5, 3, 3, bands));
        Raster raster(path("order.bil"), 0);
        ASSERT_EQ(raster.status, 0);
        EXPECT_EQ(raster.record.pixelKind, PIXELS_RGB);
        EXPECT_EQ(raster.record.palette, nullptr);
        // Removing spaces makes "3 2 1" and "321" the same order.
        const QByteArray digits = QByteArray(bands).replace(" ", "");
        const int order[3] = {digits[0] - '0', digits[1] - '0', digits[2] - '0'};
        // Columns 1 to 4 of every row.
        const Drawn drawn = draw(raster.record, {1, 0, 5, 3}, 0);
        ASSERT_EQ(drawn.rows.size(), 3u);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(drawn.rows[std::size_t(r)], expectedRow(image, order, r, 1, 5)) << "row " << r;
    }
}

TEST_F(TindrelScenes, SideFilesOfOneBand)
{
    struct Entry {
        // A palette index and the red, green and blue it should map to.
        int index, r, g, b;
    };
    const struct {
        const char *what;
        const char *palette; // null: no such file
        // Stretch lines hold band, min, max, mean, sd, low and high; the cases vary band, low and
        // high.
        const char *stretch;
        // 0 when the scene opens, 5 when a side file is refused.
        int status;
        // PIXELS_GREY with a stretch or with nothing, PIXELS_PALETTE with a .clr; a .clr is used
        // ahead of a .stx, and a refused .clr fails the open even with a good .stx beside it.
        std::uint32_t kind;
        // With low 10 and high 110, entry 60 is (60 - 10) x 255 / 100 = 127.5, kept as 127, and
        // entry 35 is 63.75, kept as 63; 5 and 10 are black, 110 and 200 white.
        std::vector<Entry> entries;
        // clang-format off
    } cases[] = {
        {"none", nullptr, nullptr, 0, PIXELS_GREY, {{0, 0, 0, 0}, {77, 77, 77, 77}, {255, 255, 255, 255}}},
        {"stretch 10 to 110", nullptr, "1 0 255 100.5 20.25 10 110\n", 0, PIXELS_GREY,
         {{60, 127, 127, 127}, {5, 0, 0, 0}, {200, 255, 255, 255}, {10, 0, 0, 0}, {110, 255, 255, 255}, {35, 63, 63, 63}}},
        {"stretch with comments", nullptr, "! band min max mean sd low high\n1 0 0 0 0 10 110\n!\n", 0, PIXELS_GREY,
         {{60, 127, 127, 127}}},
        {"stretch of low equal to high", nullptr, "1 0 0 0 0 50 50\n", 0, PIXELS_GREY,
         {{49, 0, 0, 0}, {50, 0, 0, 0}, {51, 255, 255, 255}}},
        {"stretch of high below low", nullptr, "1 0 0 0 0 200 100\n", 0, PIXELS_GREY,
         {{100, 0, 0, 0}, {101, 255, 255, 255}, {199, 255, 255, 255}}},
        {"stretch over everything", nullptr, "1 0 0 0 0 0 255\n", 0, PIXELS_GREY, {{128, 128, 128, 128}}},
        {"stretch of two lines", nullptr, "1 0 0 0 0 10 110\n1 0 0 0 0 10 110\n", 5, 0, {}},
        {"stretch with a blank line", nullptr, "1 0 0 0 0 10 110\n\n", 5, 0, {}},
        {"stretch of band 2", nullptr, "2 0 0 0 0 10 110\n", 5, 0, {}},
        {"stretch high of 256", nullptr, "1 0 0 0 0 10 256\n", 5, 0, {}},
        {"stretch low negative", nullptr, "1 0 0 0 0 -1 100\n", 5, 0, {}},
        {"stretch without its high", nullptr, "1 0 0 0 0 10\n", 5, 0, {}},
        {"stretch without lines", nullptr, "", 5, 0, {}},
        {"palette", "0 255 0 0\n5 1 2 3\n", nullptr, 0, PIXELS_PALETTE,
         {{0, 255, 0, 0}, {5, 1, 2, 3}, {6, 0, 0, 0}, {255, 0, 0, 0}}},
        {"palette as GDAL spaces it", "! colours\n  0 255   0   0\n255   9   8 250\n", nullptr, 0, PIXELS_PALETTE,
         {{0, 255, 0, 0}, {255, 9, 8, 250}}},
        {"palette without lines", "", nullptr, 0, PIXELS_PALETTE, {{0, 0, 0, 0}, {128, 0, 0, 0}}},
        {"palette before stretch", "7 1 1 1\n", "1 0 0 0 0 10 110\n", 0, PIXELS_PALETTE, {{7, 1, 1, 1}, {60, 0, 0, 0}}},
        {"palette with a blank line", "0 255 0 0\n\n", nullptr, 5, 0, {}},
        {"palette index 256", "256 1 2 3\n", nullptr, 5, 0, {}},
        {"palette colour 300", "1 300 2 3\n", nullptr, 5, 0, {}},
        {"palette colour -1", "1 -1 2 3\n", nullptr, 5, 0, {}},
        {"palette of three fields", "1 2 3\n", nullptr, 5, 0, {}},
        {"palette in words", "one two three four\n", nullptr, 5, 0, {}},
        {"a rejected palette is not passed over", "0 255 0 0\n\n", "1 0 0 0 0 10 110\n", 5, 0, {}},
    };
    // clang-format on
    const Image image = makeImage(16, 4, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        freshScene(dir, "side.bil", image, sceneHeader(16, 4, 1, "1 1 1"));
        if (c.palette)
            writeAll(path("side.clr"), c.palette);
        if (c.stretch)
            writeAll(path("side.stx"), c.stretch);
        // An allowance of 200,000.
        Raster raster(path("side.bil"), 200000);
        ASSERT_EQ(raster.status, c.status);
        if (c.status) {
            EXPECT_EQ(raster.record.state, nullptr);
            EXPECT_EQ(raster.record.palette, nullptr);
            continue;
        }
        EXPECT_EQ(raster.record.pixelKind, c.kind);
        const PaletteRecord *p = raster.record.palette;
        // A 256-entry palette record is given even without side files: the "none" case expects
        // grey, each entry equal to its index.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->magic, 0xFAFAu);
        ASSERT_EQ(p->count, 256u);
        for (const Entry &e : c.entries) {
            const std::vector<int> rgb(p->entries + 3 * e.index, p->entries + 3 * e.index + 3);
            EXPECT_EQ(rgb, (std::vector<int> {e.r, e.g, e.b})) << "entry " << e.index;
        }
        // Lines stay indexes into the palette.
        const Drawn drawn = draw(raster.record, {0, 0, 16, 4}, 0);
        ASSERT_EQ(drawn.rows.size(), 4u);
        // Row 2 equals the raw image bytes, whatever the palette holds.
        EXPECT_EQ(drawn.rows[2], expectedRow(image, ONE_BAND, 2, 0, 16));
    }
}

TEST_F(TindrelScenes, SideFilesOfThreeBands)
{
    using Ramp = std::function<int(int)>;
    auto ramp = [](int low, int high) -> Ramp {
        // Integer arithmetic: ramp(50, 150) maps 100 to 50 x 255 / 100 = 127, values up to low to
        // 0, and values above high to 255.
        return [=](int v) { return v < low ? 0 : v > high ? 255 : (v - low) * 255 / (high - low); };
    };
    // Values shown unchanged.
    auto same = [](int v) { return v; };
    // Three different mappings, for the palette's red, green and blue columns.
    const Ramp paletteRed = [](int v) { return (v * 7) % 256; }, paletteGreen = [](int v) { return 255 - v; },
               paletteBlue = [](int v) { return v / 2; };
    // A .clr listing all 256 indexes; on a three-band scene each shown band's value passes through
    // its own colour column.
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette +=
            QString("%1 %2 %3 %4\n").arg(i).arg(paletteRed(i)).arg(paletteGreen(i)).arg(paletteBlue(i)).toLatin1();
    const struct {
        const char *what;
        QByteArray palette, stretch;
        int status;
        Ramp red, green, blue; // of the values of the bands shown as red, green and blue
        // clang-format off
    } cases[] = {
        {"no side file", {}, {}, 0, same, same, same},
        // Shown as red is band 3, as green band 1, as blue band 2.
        {"stretch of each band", {}, "2 0 0 0 0 50 150\n1 0 0 0 0 0 100\n3 0 0 0 0 100 200\n", 0, ramp(100, 200),
         ramp(0, 100), ramp(50, 150)},
        {"palette", palette, {}, 0, paletteRed, paletteGreen, paletteBlue},
        {"stretch of two bands", {}, "1 0 0 0 0 0 100\n2 0 0 0 0 50 150\n", 5, {}, {}, {}},
        {"stretch of a band twice", {}, "1 0 0 0 0 0 100\n2 0 0 0 0 50 150\n2 0 0 0 0 50 150\n", 5, {}, {}, {}},
        {"stretch of four lines", {}, "1 0 0 0 0 0 9\n2 0 0 0 0 0 9\n3 0 0 0 0 0 9\n1 0 0 0 0 0 9\n", 5, {}, {}, {}},
        {"stretch of band 4", {}, "1 0 0 0 0 0 100\n2 0 0 0 0 50 150\n4 0 0 0 0 50 150\n", 5, {}, {}, {}},
    };
    // clang-format on
    const Image image = makeImage(40, 6, 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // 40 x 6 in three bands, with 7 leading bytes and 2 before each band row; BAND_RGB 312
        // shows band 3 as red, 1 as green and 2 as blue, hence image bands 2, 0 and 1 below.
        freshScene(dir, "rgb.bil", image, sceneHeader(40, 6, 3, "312"), 7, 2);
        // sceneHeader writes no skip keywords, so they are added here.
        appendText(path("rgb.hdr"), "SKIPBYTES 7\nRECORDSKIPBYTES 2\n");
        if (!c.palette.isEmpty())
            writeAll(path("rgb.clr"), c.palette);
        if (!c.stretch.isEmpty())
            writeAll(path("rgb.stx"), c.stretch);
        // Blocks in one buffer, a three-block cache, and the cache read directly.
        for (const Reading &reading : {READINGS[0], READINGS[3], READINGS[5]}) {
            SCOPED_TRACE(reading.name);
            Raster raster(path("rgb.bil"), reading.allowance);
            // Of the stretch cases, only the one with one line each for bands 1, 2 and 3 opens.
            ASSERT_EQ(raster.status, c.status);
            if (c.status)
                continue;
            // Three-band scenes get no palette record; their side files are applied to the lines
            // themselves.
            EXPECT_EQ(raster.record.palette, nullptr);
            // Columns 3 to 39 of rows 1 to 5.
            const Drawn drawn = draw(raster.record, {3, 1, 40, 6}, reading.s);
            ASSERT_EQ(drawn.rows.size(), 5u);
            for (int r = 1; r < 6; ++r) {
                std::vector<int> expected;
                for (int col = 3; col < 40; ++col) {
                    expected.push_back(c.red(image.at(2, r, col)));
                    expected.push_back(c.green(image.at(0, r, col)));
                    expected.push_back(c.blue(image.at(1, r, col)));
                }
                EXPECT_EQ(drawn.rows[std::size_t(r - 1)], expected) << "row " << r;
            }
        }
    }
}

TEST_F(TindrelScenes, HostileSideFilesAreRefused)
{
    // 5,000 bytes built from pattern, mostly unlike text.
    QByteArray garbage;
    for (int i = 0; i < 5000; ++i)
        garbage += char(pattern(0, i, 3) ^ (i % 7 == 0 ? 0 : 0x20));
    // An index of 100,000 digits, far beyond 255.
    const QByteArray longNumber = "1 " + QByteArray(100000, '9') + " 2 3\n";
    // 1,600,000 bytes of well-formed palette lines, below the 16 MiB limit of the next test.
    const QByteArray manyLines = QByteArray("3 4 5 6\n").repeated(200000);
    const struct {
        const char *what;
        const char *extension;
        QByteArray content;
        // 0 where the scene still opens: the stretch line with 100,000 letters after its high
        // value, and the 200,000 repeated palette lines.
        int status;
    } cases[] = {
        {"binary palette", ".clr", garbage, 5},
        {"binary stretch", ".stx", garbage, 5},
        {"NUL bytes", ".clr", QByteArray("1 2 3 4\n\0\0\0\n", 12), 5},
        {"a number of 100,000 digits", ".clr", longNumber, 5},
        {"a line of 100,000 characters", ".stx", "1 0 0 0 0 10 110" + QByteArray(100000, 'x') + "\n", 0},
        {"200,000 good lines", ".clr", manyLines, 0},
    };
    const Image image = makeImage(16, 4, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        freshScene(dir, "side.bil", image, sceneHeader(16, 4, 1, "1 1 1"));
        writeAll(path(QString("side") + c.extension), c.content);
        Raster raster(path("side.bil"), 100000);
        EXPECT_EQ(raster.status, c.status);
        // State is left behind only when the open succeeds.
        EXPECT_EQ(raster.record.state != nullptr, c.status == 0);
    }
    // One-bit scenes take no side files.
    writeAll(path("bits.bil"), QByteArray(8, char(0x5A)));
    writeAll(path("bits.hdr"), "NCOLS 16\nNROWS 4\nNBANDS 1\nNBITS 1\nBAND_RGB 1 1 1\n");
    writeAll(path("bits.clr"), garbage);
    writeAll(path("bits.stx"), garbage);
    Raster bits(path("bits.bil"), 0);
    // The garbage .clr and .stx beside it do not stop the open.
    EXPECT_EQ(bits.status, 0);
    EXPECT_EQ(bits.record.pixelKind, PIXELS_BITS);
}

// Side files past 16 MiB and images past 64 GiB are refused rather than
// read to their end, even when every line of them would do (a palette of
// 200,000 lines, 1.6 MB, is read: HostileSideFilesAreRefused).
TEST_F(TindrelScenes, FilesBeyondTheirLimitsAreRefused)
{
    // 16 MiB, 16,777,216 bytes.
    const qint64 textLimit = qint64(16) << 20;
    const QByteArray header = sceneHeader(16, 4, 1, "1 1 1");
    // 2,097,153 lines of 8 bytes, 16,777,224 bytes: one line past the limit.
    const QByteArray palette = QByteArray("3 4 5 6\n").repeated(int(textLimit / 8) + 1);
    // One good line, then 8,388,608 comment lines of 2 bytes each: 16,777,233 bytes in all.
    const QByteArray stretch = "1 0 0 0 0 10 110\n" + QByteArray("!\n").repeated(int(textLimit / 2));
    const struct {
        const char *what;
        const char *extension;
        QByteArray content;
    } cases[] = {
        {"header", ".hdr", header + QByteArray(int(textLimit), '\n')},
        {"palette", ".clr", palette},
        {"stretch", ".stx", stretch},
    };
    const Image image = makeImage(16, 4, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        freshScene(dir, "large.bil", image, header);
        // Each file is over the limit: the header by its own keyword lines, the side files by a
        // few bytes.
        ASSERT_GT(c.content.size(), textLimit);
        writeAll(path(QString("large") + c.extension), c.content);
        // isFormat gives 0 only for the oversized header and 1 with an oversized .clr or .stx;
        // open refuses all three with 5.
        EXPECT_EQ(tindrel().isFormat(path("large.bil").toLocal8Bit().constData()), QString(c.extension) != ".hdr");
        EXPECT_EQ(Raster(path("large.bil"), 0).status, 5);
    }
    // A scene of 65,536 x 1,048,577 bytes, just past 64 GiB; a file with a
    // hole, so it takes no room.
    freshScene(dir, "huge.bil", makeImage(4, 1, 1), sceneHeader(65536, 1048577, 1, "1 1 1"));
    // 65,536 x 1,048,577 = 68,719,542,272 bytes, which is 64 GiB and 65,536 bytes; truncate
    // extends the file without writing data.
    ASSERT_EQ(::truncate(path("huge.bil").toLocal8Bit().constData(), off_t(65536) * 1048577), 0);
    EXPECT_EQ(tindrel().isFormat(path("huge.bil").toLocal8Bit().constData()), 0);
    EXPECT_EQ(Raster(path("huge.bil"), 0).status, 5);
}

TEST_F(TindrelScenes, CachePlan)
{
    // Blocks of whole rows up to 65,000 bytes, each charged 24 bytes more,
    // within the allowance; the memory held is what the record reports.
    const struct {
        const char *what;
        int ncols, nrows, nbands;
        // 1,000 rows in blocks of 21 make 48 blocks. An allowance of 2,000,000,000 counts as 10^9,
        // and 10^9 / 63,024 = 15,866.9, so 15,866 blocks. A 100 x 10 scene still gets a full
        // 65,000-byte block.
        std::int32_t allowance;
        // A 70,000-byte row makes a block of one row, charged 70,024: an allowance of 70,000
        // cannot pay for it, but 200,000 can. A 65,000-byte row is charged 65,024, more than
        // 65,010. A negative allowance is refused with 8.
        int status;
        // 3,000-byte rows give blocks of 21 rows, 63,000 bytes charged as 63,024. 200,000 / 63,024
        // pays for 3 blocks, but 3 x 63,000 + 50 = 189,050 pays for only 2.
        std::uint32_t held;
    } cases[] = {
        {"21 rows of 3000 bytes a block, 3 blocks", 3000, 1000, 1, 200000, 0, 3 * (63000 + 24)},
        {"three bands add their red-green-blue line", 1000, 1000, 3, 200000, 0, 3 * (63000 + 24) + 3000},
        {"one buffer a draw at 65,000", 3000, 1000, 1, 65000, 0, 0},
        {"one block just above", 3000, 1000, 1, 65001, 0, 63000 + 24},
        {"a block given back for the bookkeeping", 3000, 1000, 1, 3 * 63000 + 50, 0, 2 * (63000 + 24)},
        {"every block of a small scene", 3000, 1000, 1, 50000000, 0, 48 * (63000 + 24)},
        {"one block for a scene smaller than it", 100, 10, 1, 100000, 0, 65000 + 24},
        {"an allowance beyond 10^9 counts as 10^9", 3000, 400000, 1, 2000000000, 0, 15866 * (63000 + 24)},
        {"rows longer than the allowance", 70000, 3, 1, 70000, 0, 0},
        {"one block of one long row", 70000, 3, 1, 200000, 0, 70000 + 24},
        {"the last block would go", 65000, 3, 1, 65010, 0, 0},
        {"a negative allowance", 3000, 1000, 1, -1, 8, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile data(path("plan.bil"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(data.resize(qint64(c.ncols) * c.nrows * c.nbands)); // sparse
        data.close();
        // Three bands are shown as 1 2 3, one band as 1 1 1.
        writeAll(path("plan.hdr"), sceneHeader(c.ncols, c.nrows, c.nbands, c.nbands == 1 ? "1 1 1" : "1 2 3"));
        Raster raster(path("plan.bil"), c.allowance);
        ASSERT_EQ(raster.status, c.status);
        // Compared even when the open fails, when nothing is held.
        EXPECT_EQ(raster.record.memoryHeld, c.held);
        EXPECT_EQ(raster.record.state != nullptr, c.status == 0);
    }
}

TEST_F(TindrelScenes, BlocksStayCachedFromDrawToDraw)
{
    // 3000 x 1000 with an allowance of 200,000: three blocks of 21 rows.
    // Each pixel tells which writing of the file it comes from, so a row
    // read after the file was written again shows whether it came from the
    // cache (the first writing) or the file (the second).
    const int w = 3000, h = 1000;
    // Every 97th column of each row gets the generation's pattern, and all the other columns are
    // 0.
    auto writeGeneration = [&](int generation) {
        QByteArray bytes(qsizetype(w) * h, 0);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; c += 97)
                bytes[qsizetype(r) * w + c] = char(pattern(0, r, c, generation));
        writeAll(path("cache.bil"), bytes);
    };
    // The first generation, 0 then 1, whose pattern matches the whole line, or -1 if neither does.
    auto generationOf = [&](const std::vector<int> &line, int row, int left) {
        for (int g = 0; g < 2; ++g) {
            bool all = true;
            for (std::size_t i = 0; i < line.size() && all; ++i) {
                const int c = left + int(i);
                all = line[i] == (c % 97 == 0 ? pattern(0, row, c, g) : 0);
            }
            if (all)
                return g;
        }
        return -1;
    };
    writeGeneration(0);
    writeAll(path("cache.hdr"), sceneHeader(w, h, 1, "1 1 1"));
    Raster raster(path("cache.bil"), 200000);
    ASSERT_EQ(raster.status, 0);
    // 3,000-byte rows make blocks of 21 rows, three of which fit within 200,000.
    ASSERT_EQ(raster.record.memoryHeld, 3u * (63000 + 24));

    // from to to - 1.
    auto rows = [](int from, int to) {
        std::vector<int> r;
        for (int i = from; i < to; ++i)
            r.push_back(i);
        return r;
    };
    // Expands (count, generation) runs: {{21, 1}, {42, 0}} is 21 ones, then 42 zeros.
    auto gens = [](std::initializer_list<std::pair<int, int>> runs) {
        std::vector<int> g;
        for (auto [count, generation] : runs)
            g.insert(g.end(), std::size_t(count), generation);
        return g;
    };
    const struct {
        const char *what;
        int top, bottom;
        double s;
        std::vector<int> rows;
        std::vector<int> generations; // of each row, in order
    } steps[] = {
        {"first reading of rows 0 to 62", 0, 63, 0, rows(0, 63), gens({{63, 0}})},
        {"the file is written again: rows 0 to 62 come from the cache", 0, 63, 0, rows(0, 63), gens({{63, 0}})},
        {"s = 10 reads directly (22 is above 21 rows a block)", 0, 63, 10, rows(0, 63), gens({{63, 1}})},
        {"s = 9.5 reads blocks again; the direct draw took block 0's memory", 0, 63, 9.5, rows(0, 63),
         gens({{21, 1}, {42, 0}})},
        {"rows 63 to 83 take the first block of the free list", 63, 84, 0, rows(63, 84), gens({{21, 1}})},
        {"rows 21 to 62 are still cached", 21, 63, 0, rows(21, 63), gens({{42, 0}})},
        {"rows 0 to 20 are read again", 0, 21, 0, rows(0, 21), gens({{21, 1}})},
        {"rows 21 to 62 are still cached after that", 21, 63, 0, rows(21, 63), gens({{42, 0}})},
        // Every block meets this draw; the first row asked needs a block,
        // so block 0 gives way, and is read again for row 0.
        {"a full cache gives up block 0", 0, 84, 0, {70, 0, 30, 50}, {1, 1, 0, 0}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        // Each step draws the full width and asks only for the listed rows, in their order.
        const Drawn drawn = draw(raster.record, {0, step.top, w, step.bottom}, step.s, step.rows);
        ASSERT_EQ(drawn.startStatus, 0);
        ASSERT_EQ(drawn.rows.size(), step.rows.size());
        std::vector<int> seen;
        for (std::size_t k = 0; k < step.rows.size(); ++k)
            seen.push_back(generationOf(drawn.rows[k], step.rows[k], 0));
        EXPECT_EQ(seen, step.generations);
        // The file is rewritten once, after the first step, so from then on a row read from the
        // file shows generation 1 and a row from the cache shows 0.
        if (&step == &steps[0])
            writeGeneration(1);
    }

    // Without a cache every draw reads the file afresh.
    writeGeneration(0);
    // 65,000 holds no blocks.
    Raster buffered(path("cache.bil"), 65000);
    ASSERT_EQ(buffered.record.memoryHeld, 0u);
    const Drawn before = draw(buffered.record, {0, 0, w, 30}, 0);
    writeGeneration(1);
    const Drawn after = draw(buffered.record, {0, 0, w, 30}, 0);
    ASSERT_EQ(before.rows.size(), 30u);
    ASSERT_EQ(after.rows.size(), 30u);
    // Rows 0 to 29, read before and after the rewrite, show 0 and then 1.
    for (int r = 0; r < 30; ++r) {
        EXPECT_EQ(generationOf(before.rows[std::size_t(r)], r, 0), 0);
        EXPECT_EQ(generationOf(after.rows[std::size_t(r)], r, 0), 1);
    }
}

TEST_F(TindrelScenes, RectanglesAndRowsOutsideAreRefused)
{
    // 50 x 40, one band.
    const QString file = gdalScene("range", makeImage(50, 40, 1));
    for (const Reading &reading : READINGS) {
        SCOPED_TRACE(reading.name);
        Raster raster(file, reading.allowance);
        ASSERT_EQ(raster.status, 0);
        RasterRecord *r = &raster.record;
        const struct {
            GridRect rect;
            // 8 for rectangles past the edges, starting at a negative position, or with right
            // below left or bottom above top; the whole scene and the empty rectangle at its far
            // corner both start.
            int status;
            // clang-format off
        } rects[] = {
            {{0, 0, 51, 40}, 8}, {{0, 0, 50, 41}, 8}, {{-1, 0, 50, 40}, 8}, {{0, -1, 50, 40}, 8},
            {{20, 0, 19, 40}, 8}, {{0, 20, 50, 19}, 8}, {{0, 0, 50, 40}, 0}, {{50, 40, 50, 40}, 0},
        };
        // clang-format on
        for (const auto &c : rects) {
            std::int32_t width = -1;
            // Each start, accepted or not, sets the error to its status, so an earlier failure
            // does not stand after a success.
            EXPECT_EQ(tindrel().startDraw(r, nullptr, &c.rect, reading.s, &width), c.status ? 0 : 1);
            EXPECT_EQ(tindrel().lastError(r), c.status);
            EXPECT_EQ(r->status, c.status);
            if (c.status == 0) {
                // An accepted start reports right - left (0 for the empty rectangle) and is ended
                // before the next start.
                EXPECT_EQ(width, c.rect.right - c.rect.left);
                EXPECT_EQ(tindrel().endDraw(r), 1);
            }
        }
        // Rows of a draw run from top to bottom - 1.
        const GridRect rect {5, 10, 45, 30};
        std::int32_t width = 0;
        // The same rectangle is passed as both rectangle arguments here.
        ASSERT_EQ(tindrel().startDraw(r, &rect, &rect, reading.s, &width), 1);
        std::uint8_t *line = nullptr;
        std::int16_t bitOffset = 0;
        // 9 and 30 lie just outside rows 10 to 29, 39 is in the scene but not in the draw, and -1
        // is in neither.
        for (int row : {9, 30, 39, -1}) {
            EXPECT_EQ(tindrel().getLine(r, row, &line, &bitOffset), 0) << row;
            EXPECT_EQ(r->status, 8);
        }
        for (int row : {10, 29}) {
            EXPECT_EQ(tindrel().getLine(r, row, &line, &bitOffset), 1) << row;
            EXPECT_EQ(r->status, 0);
        }
        // After the end, even a row of the last draw is refused.
        EXPECT_EQ(tindrel().endDraw(r), 1);
        EXPECT_EQ(tindrel().getLine(r, 10, &line, &bitOffset), 0); // no draw
        EXPECT_EQ(r->status, 8);
    }
}

TEST_F(TindrelScenes, DamagedImagesFailTheirReadsAndTheDrawGoesOn)
{
    const int w = 400, h = 600;
    const Image image = makeImage(w, h, 1);
    for (const Reading &reading : READINGS) {
        SCOPED_TRACE(reading.name);
        // Rewritten whole for each reading, since the previous reading removed it.
        writeScene(path("damaged.bil"), image, sceneHeader(w, h, 1, "1 1 1"));
        Raster raster(path("damaged.bil"), reading.allowance);
        ASSERT_EQ(raster.status, 0);
        RasterRecord *r = &raster.record;
        // Cut short after the open: rows past the end fail with 2, the rows
        // before it still read.
        QFile cut(path("damaged.bil"));
        // 300 full rows and 10 bytes of row 300, which is therefore short too.
        ASSERT_TRUE(cut.resize(qint64(w) * 300 + 10));
        const GridRect rect {0, 0, w, h};
        std::int32_t width = 0;
        ASSERT_EQ(tindrel().startDraw(r, nullptr, &rect, reading.s, &width), 1);
        std::uint8_t *line = nullptr;
        std::int16_t bitOffset = 0;
        // Rows before the cut are asked for again after failures, so a failed row does not end the
        // draw.
        for (int row : {0, 299, 300, 599, 5, 450, 299}) {
            const bool there = row < 300;
            EXPECT_EQ(tindrel().getLine(r, row, &line, &bitOffset), there ? 1 : 0) << row;
            // 2 for rows the file no longer holds, and 0 again for each row read.
            EXPECT_EQ(tindrel().lastError(r), there ? 0 : 2) << row;
            if (there) {
                EXPECT_EQ(std::vector<int>(line, line + w), expectedRow(image, ONE_BAND, row, 0, w)) << row;
            }
        }
        EXPECT_EQ(tindrel().endDraw(r), 1);
        // Gone: the next draw cannot open it.
        ASSERT_TRUE(QFile::remove(path("damaged.bil")));
        // 1 when the image cannot be opened for the draw.
        EXPECT_EQ(tindrel().startDraw(r, nullptr, &rect, reading.s, &width), 0);
        EXPECT_EQ(tindrel().lastError(r), 1);
    }
}

TEST_F(TindrelScenes, OneBitRowsOfWholeBytesEndInZeros)
{
    // A stored one-bit scene whose rows keep only the whole bytes of their
    // pixels: the last three of 203 pixels are not in the file and read as
    // 0, never as bits of the next row or of memory past the last row.
    const int w = 203, h = 700, rowBytes = 25;
    QByteArray bytes;
    for (int r = 0; r < h; ++r)
        for (int k = 0; k < rowBytes; ++k)
            bytes += char(pattern(0, r, k) | 0x01);
    writeAll(path("stored.bil"), bytes);
    // No BANDROWBYTES: 700 rows of 25 bytes make the file 17,500 bytes, the size of whole-byte
    // rows.
    writeAll(path("stored.hdr"),
             QString("NCOLS %1\nNROWS %2\nNBANDS 1\nNBITS 1\nBAND_RGB 1 1 1\n").arg(w).arg(h).toLatin1());
    // Pixels from 200 on are 0; the rest are read most significant bit first, from 25 bytes a row.
    auto bit = [&](int r, int c) {
        return c >= 8 * rowBytes ? 0 : (std::uint8_t(bytes[qsizetype(r) * rowBytes + c / 8]) >> (7 - c % 8)) & 1;
    };
    for (const Reading &reading : READINGS) {
        SCOPED_TRACE(reading.name);
        Raster raster(path("stored.bil"), reading.allowance);
        ASSERT_EQ(raster.status, 0);
        // The whole scene; the last 40 rows from column 195; columns 201 and 202 of rows 3 to 8,
        // both past the stored bytes; and columns 197 to 199, ending at the last stored pixel.
        for (const GridRect rect : {GridRect {0, 0, w, h}, GridRect {195, h - 40, w, h}, GridRect {201, 3, w, 9},
                                    GridRect {197, 0, 200, h}}) {
            const Drawn drawn = draw(raster.record, rect, reading.s);
            ASSERT_EQ(drawn.rows.size(), std::size_t(rect.bottom - rect.top));
            for (int r = rect.top; r < rect.bottom; ++r) {
                std::vector<int> expected;
                for (int c = rect.left; c < rect.right; ++c)
                    expected.push_back(bit(r, c));
                ASSERT_EQ(drawn.rows[std::size_t(r - rect.top)], expected) << "row " << r << " from " << rect.left;
            }
        }
    }
}

TEST_F(TindrelScenes, DrawsOfNoWidthDeliverEmptyLines)
{
    writeScene(path("one.bil"), makeImage(30, 20, 1), sceneHeader(30, 20, 1, "1 1 1"));
    writeScene(path("three.bil"), makeImage(30, 20, 3), sceneHeader(30, 20, 3, "1 2 3"));
    // 30 one-bit pixels round up to 4 bytes a row, so 80 bytes for 20 rows.
    writeAll(path("bits.bil"), QByteArray(4 * 20, char(0xA5)));
    writeAll(path("bits.hdr"), "NCOLS 30\nNROWS 20\nNBANDS 1\nNBITS 1\nBAND_RGB 1 1 1\n");
    for (const char *name : {"one.bil", "three.bil", "bits.bil"})
        for (const Reading &reading : READINGS) {
            SCOPED_TRACE(testing::Message() << name << ", " << reading.name);
            Raster raster(path(name), reading.allowance);
            ASSERT_EQ(raster.status, 0);
            for (const int left : {0, 13, 30}) {
                // Empty rectangles at the left edge, mid-scene and the right edge.
                const GridRect rect {left, 2, left, 20};
                std::int32_t width = -1;
                ASSERT_EQ(tindrel().startDraw(&raster.record, nullptr, &rect, reading.s, &width), 1);
                EXPECT_EQ(width, 0);
                for (int row : {2, 19}) {
                    std::uint8_t *line = nullptr;
                    std::int16_t bitOffset = -1;
                    // Each row still yields a line and a non-null pointer, though the line holds
                    // no pixels.
                    EXPECT_EQ(tindrel().getLine(&raster.record, row, &line, &bitOffset), 1);
                    EXPECT_NE(line, nullptr);
                    // One-bit scenes report the start bit within the byte, left % 8 (0, 5 or 6
                    // here); the other scenes report 0.
                    EXPECT_EQ(bitOffset, std::strcmp(name, "bits.bil") == 0 ? left % 8 : 0);
                }
                EXPECT_EQ(tindrel().endDraw(&raster.record), 1);
            }
        }
}

TEST_F(TindrelScenes, NothingStaysOpenOrHeld)
{
    const QString file = gdalScene("files", makeImage(300, 200, 1));
    // Baseline count of this process's descriptors.
    const int before = openFiles();
    // isFormat leaves no file open behind it.
    EXPECT_EQ(tindrel().isFormat(file.toLocal8Bit().constData()), 1);
    EXPECT_EQ(openFiles(), before);
    RasterRecord record {};
    ASSERT_EQ(tindrel().open(&record, file.toLocal8Bit().constData(), 100000), 1);
    // The record keeps the name as given.
    EXPECT_STREQ(record.fileName, file.toLocal8Bit().constData());
    EXPECT_EQ(openFiles(), before); // the image is open only while drawing
    const GridRect rect {0, 0, 300, 200};
    std::int32_t width = 0;
    ASSERT_EQ(tindrel().startDraw(&record, nullptr, &rect, 0, &width), 1);
    // One descriptor, for the image, is held during the draw.
    EXPECT_EQ(openFiles(), before + 1);
    // A second draw without an end closes the first one's file.
    ASSERT_EQ(tindrel().startDraw(&record, nullptr, &rect, 0, &width), 1);
    EXPECT_EQ(openFiles(), before + 1);
    // Closing in the middle of a draw ends it.
    ASSERT_EQ(tindrel().close(&record), 1);
    // Back at the baseline: the draw's file is closed along with the record.
    EXPECT_EQ(openFiles(), before);
    EXPECT_EQ(record.state, nullptr);
    EXPECT_EQ(record.palette, nullptr);
    // Close leaves status at 0.
    EXPECT_EQ(record.status, 0);
    // A null record is refused with 0.
    EXPECT_EQ(tindrel().close(nullptr), 0);
    // A closed record refuses draws.
    EXPECT_EQ(tindrel().startDraw(&record, nullptr, &rect, 0, &width), 0);
    // 8 for a draw on a closed record, as for out-of-range draws.
    EXPECT_EQ(record.status, 8);
}

TEST_F(TindrelScenes, PipesAreNeitherWaitedForNorRead)
{
    const Image image = makeImage(16, 4, 1);
    // Replaces the path with a FIFO; a failing ASSERT inside the lambda returns only from the
    // lambda. Opening a FIFO for reading blocks until a writer appears, so these calls returning
    // at all shows they do not wait.
    auto pipe = [&](const QString &name) {
        QFile::remove(path(name));
        ASSERT_EQ(::mkfifo(path(name).toLocal8Bit().constData(), 0600), 0);
    };
    // A header that is a pipe: not in the format.
    writeScene(path("piped.bil"), image, "");
    pipe("piped.hdr");
    EXPECT_EQ(tindrel().isFormat(path("piped.bil").toLocal8Bit().constData()), 0);
    // 5, as for a missing header.
    EXPECT_EQ(Raster(path("piped.bil"), 0).status, 5);
    // A palette file that is a pipe counts as none: the stretch file serves.
    QFile::remove(path("piped.hdr"));
    writeScene(path("piped.bil"), image, sceneHeader(16, 4, 1, "1 1 1"));
    pipe("piped.clr");
    // Low 10 and high 110, so entry 60 is 127, as in SideFilesOfOneBand.
    writeAll(path("piped.stx"), "1 0 0 0 0 10 110\n");
    {
        // Scoped so the record is closed before the image is checked as a pipe.
        Raster raster(path("piped.bil"), 0);
        ASSERT_EQ(raster.status, 0);
        EXPECT_EQ(raster.record.pixelKind, PIXELS_GREY);
        EXPECT_EQ(raster.record.palette->entries[3 * 60], 127);
        // The image turned into a pipe after the open: the draw cannot open it.
        pipe("piped.bil");
        const GridRect rect {0, 0, 16, 4};
        std::int32_t width = 0;
        EXPECT_EQ(tindrel().startDraw(&raster.record, nullptr, &rect, 0, &width), 0);
        // 1, the status of an image that cannot be opened, as when it has been deleted.
        EXPECT_EQ(raster.record.status, 1);
    }
    // An image that is a pipe: not in the format.
    EXPECT_EQ(tindrel().isFormat(path("piped.bil").toLocal8Bit().constData()), 0);
    EXPECT_EQ(Raster(path("piped.bil"), 0).status, 5);
}
