// The multi-format image raster handler with the real loader and format
// libraries: every layout ImageMagick (or netpbm) writes, drawn in several
// rectangles and row orders, against what those tools decode; the line
// functions' own rules; and damaged files.
#include "ImageSupport.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

enum class Reference { Magick, Netpbm };

struct Layout {
    const char *name;
    const char *file;
    // Makes the file from the picture (%1) into %2.
    const char *make;
    int kind, bits, lineOrder;
    Reference reference = Reference::Magick;
    std::uint8_t mask = 0xFF; // 5-bit channels compare their five bits
};

// clang-format off
const Layout LAYOUTS[] = {
    {"BMP 24-bit", "a.bmp", "convert '%1' bmp3:'%2'", IFF_RGB, 8, IFF_BOTTOM_FIRST},
    {"BMP 32-bit with alpha", "b.bmp", "convert '%1' -alpha set '%2'", IFF_RGBA, 8, IFF_BOTTOM_FIRST},
    {"BMP 8-bit run-length", "c.bmp", "convert '%1' -type palette '%2'", IFF_PALETTE, 8, IFF_BOTTOM_FIRST},
    {"BMP 8-bit", "d.bmp", "convert '%1' -colors 200 -compress none '%2'", IFF_PALETTE, 8, IFF_BOTTOM_FIRST},
    {"BMP 4-bit", "e.bmp", "convert '%1' -colors 16 bmp3:'%2'", IFF_PALETTE, 4, IFF_BOTTOM_FIRST},
    {"BMP 1-bit", "f.bmp", "convert '%1' -type bilevel '%2'", IFF_BILEVEL, 1, IFF_BOTTOM_FIRST},
    {"BMP 5-5-5", "g.bmp", "convert '%1' -define bmp:subtype=RGB555 '%2'", IFF_RGB, 5, IFF_BOTTOM_FIRST,
     Reference::Magick, 0xF8},
    {"BMP 5-6-5", "h.bmp", "convert '%1' -define bmp:subtype=RGB565 '%2'", IFF_RGB, 8, IFF_BOTTOM_FIRST},
    {"BMP OS/2", "i.bmp", "convert '%1' bmp2:'%2'", IFF_RGB, 8, IFF_BOTTOM_FIRST},
    {"TGA 24-bit", "a.tga", "convert '%1' '%2'", IFF_RGB, 8, IFF_BOTTOM_FIRST},
    {"TGA 24-bit run-length", "b.tga", "convert '%1' -compress RLE '%2'", IFF_RGB, 8, IFF_BOTTOM_FIRST},
    {"TGA colour-mapped", "c.tga", "convert '%1' -type palette '%2'", IFF_PALETTE, 8, IFF_BOTTOM_FIRST},
    {"TGA colour-mapped run-length", "d.tga", "convert '%1' -type palette -compress RLE '%2'", IFF_PALETTE, 8,
     IFF_BOTTOM_FIRST},
    {"TGA grey", "e.tga", "convert '%1' -colorspace gray '%2'", IFF_GREY, 8, IFF_BOTTOM_FIRST},
    {"TGA grey run-length", "f.tga", "convert '%1' -colorspace gray -compress RLE '%2'", IFF_GREY, 8,
     IFF_BOTTOM_FIRST},
    {"TGA 32-bit with alpha", "g.tga", "convert '%1' -alpha set '%2'", IFF_RGBA, 8, IFF_BOTTOM_FIRST},
    {"TGA top first", "h.tga", "convert '%1' -orient TopLeft '%2'", IFF_RGB, 8, IFF_TOP_FIRST},
    {"TGA top first run-length", "i.tga", "convert '%1' -orient TopLeft -compress RLE '%2'", IFF_RGB, 8,
     IFF_TOP_FIRST},
    {"TGA 16-bit", "j.tga", "convert '%1' -depth 5 '%2'", IFF_RGB, 5, IFF_BOTTOM_FIRST, Reference::Magick, 0xF8},
    {"TGA 16-bit run-length", "k.tga", "convert '%1' -depth 5 -compress RLE '%2'", IFF_RGB, 5, IFF_BOTTOM_FIRST,
     Reference::Magick, 0xF8},
    {"PCX 24-bit", "a.pcx", "convert '%1' '%2'", IFF_RGB, 8, IFF_TOP_FIRST},
    {"PCX 8-bit palette", "b.pcx", "convert '%1' -type palette '%2'", IFF_PALETTE, 8, IFF_TOP_FIRST},
    {"PCX 32-bit", "c.pcx", "convert '%1' -alpha set '%2'", IFF_RGBA, 8, IFF_TOP_FIRST},
    {"PCX four planes", "d.pcx", "convert '%1' -colors 16 ppm:- | ppmtopcx -quiet > '%2'", IFF_PALETTE, 4, IFF_TOP_FIRST,
     Reference::Netpbm},
    {"PCX 4-bit packed", "e.pcx", "convert '%1' -colors 16 ppm:- | ppmtopcx -quiet -packed > '%2'", IFF_PALETTE, 4,
     IFF_TOP_FIRST, Reference::Netpbm},
    {"PCX two planes", "f.pcx", "convert '%1' -colors 4 ppm:- | ppmtopcx -quiet -planes=2 > '%2'", IFF_PALETTE, 4,
     IFF_TOP_FIRST, Reference::Netpbm},
    {"PCX three planes", "g.pcx", "convert '%1' -colors 8 ppm:- | ppmtopcx -quiet -planes=3 > '%2'", IFF_PALETTE, 4,
     IFF_TOP_FIRST, Reference::Netpbm},
    {"PCX 1-bit", "h.pcx", "convert '%1' -monochrome pbm:- | ppmtopcx -quiet > '%2'", IFF_BILEVEL, 1, IFF_TOP_FIRST,
     Reference::Netpbm},
    {"PCX 8-bit by netpbm", "i.pcx", "convert '%1' -colors 100 ppm:- | ppmtopcx -quiet -8bit > '%2'", IFF_PALETTE, 8,
     IFF_TOP_FIRST, Reference::Netpbm},
    {"GIF", "a.gif", "convert '%1' '%2'", IFF_PALETTE, 8, IFF_TOP_FIRST},
    {"GIF interlaced", "b.gif", "convert '%1' -interlace GIF '%2'", IFF_PALETTE, 8, IFF_INTERLACED},
    {"GIF four colours", "c.gif", "convert '%1' -colors 4 '%2'", IFF_PALETTE, 8, IFF_TOP_FIRST},
    {"GIF grey interlaced", "d.gif", "convert '%1' -colorspace gray -interlace GIF '%2'", IFF_PALETTE, 8,
     IFF_INTERLACED},
    {"TIFF", "a.tif", "convert '%1' '%2'", IFF_RGB, 8, IFF_TOP_FIRST},
    {"TIFF LZW", "b.tif", "convert '%1' -compress LZW '%2'", IFF_RGB, 8, IFF_TOP_FIRST},
    {"TIFF Deflate", "c.tif", "convert '%1' -compress Zip '%2'", IFF_RGB, 8, IFF_TOP_FIRST},
    {"TIFF PackBits", "d.tif", "convert '%1' -compress RLE '%2'", IFF_RGB, 8, IFF_TOP_FIRST},
    {"TIFF with alpha", "e.tif", "convert '%1' -alpha set '%2'", IFF_RGBA, 8, IFF_TOP_FIRST},
    {"TIFF planes", "f.tif", "convert '%1' -interlace plane '%2'", IFF_RGB_PLANES, 8, IFF_TOP_FIRST},
    {"TIFF planes LZW", "g.tif", "convert '%1' -interlace plane -compress LZW '%2'", IFF_RGB_PLANES, 8,
     IFF_TOP_FIRST},
    {"TIFF grey", "h.tif", "convert '%1' -colorspace gray '%2'", IFF_GREY, 8, IFF_TOP_FIRST},
    {"TIFF grey min-is-white", "i.tif", "convert '%1' -colorspace gray -define quantum:polarity=min-is-white '%2'",
     IFF_GREY, 8, IFF_TOP_FIRST},
    {"TIFF grey 16-bit", "j.tif", "convert '%1' -colorspace gray -depth 16 '%2'", IFF_GREY, 8, IFF_TOP_FIRST},
    {"TIFF grey 4-bit", "k.tif", "convert '%1' -colorspace gray -depth 4 '%2'", IFF_GREY, 4, IFF_TOP_FIRST},
    {"TIFF grey 2-bit", "l.tif", "convert '%1' -colorspace gray -depth 2 '%2'", IFF_GREY, 8, IFF_TOP_FIRST},
    {"TIFF grey with alpha", "m.tif", "convert '%1' -colorspace gray -alpha set '%2'", IFF_GREY, 8, IFF_TOP_FIRST},
    {"TIFF RGB 16-bit", "n.tif", "convert '%1' -depth 16 '%2'", IFF_RGB, 8, IFF_TOP_FIRST},
    {"TIFF RGB 16-bit big-endian", "o.tif", "convert '%1' -depth 16 -endian MSB '%2'", IFF_RGB, 8, IFF_TOP_FIRST},
    {"TIFF palette", "p.tif", "convert '%1' -type palette '%2'", IFF_PALETTE, 8, IFF_TOP_FIRST},
    {"TIFF palette 4-bit", "q.tif", "convert '%1' -colors 16 -type palette '%2'", IFF_PALETTE, 4, IFF_TOP_FIRST},
    {"TIFF palette 2-bit", "r.tif", "convert '%1' -colors 4 -type palette '%2'", IFF_PALETTE, 4, IFF_TOP_FIRST},
    {"TIFF 1-bit", "s.tif", "convert '%1' -monochrome -depth 1 '%2'", IFF_BILEVEL, 1, IFF_TOP_FIRST},
    {"TIFF 1-bit min-is-white", "t.tif", "convert '%1' -monochrome -define quantum:polarity=min-is-white -depth 1 '%2'",
     IFF_BILEVEL, 1, IFF_TOP_FIRST},
    {"TIFF Group 4", "u.tif", "convert '%1' -monochrome -compress Group4 '%2'", IFF_BILEVEL, 1, IFF_TOP_FIRST},
    {"TIFF tiles", "v.tif", "convert '%1' -define tiff:tile-geometry=16x16 '%2'", IFF_RGB, 8, IFF_TOP_FIRST},
    {"TIFF planes in tiles", "w.tif", "convert '%1' -interlace plane -define tiff:tile-geometry=16x16 '%2'",
     IFF_RGB_PLANES, 8, IFF_TOP_FIRST},
    {"TIFF strips of one row", "x.tif", "convert '%1' -define tiff:rows-per-strip=1 -compress LZW '%2'", IFF_RGB, 8,
     IFF_TOP_FIRST},
};
// clang-format on

class Images : public ::testing::Test {
protected:
    ImageFolder folder;
    Rostevin &rh = folder.rh;
    Loader &iff = folder.iff;
    QString scratch = folder.path("");

    QString makePicture(int width, int height, const QString &name = "picture.ppm")
    {
        writeAll(folder.path(name), picture(width, height));
        return folder.path(name);
    }

    QString make(const char *command, const QString &source, const char *file)
    {
        const QString out = folder.path(file);
        run(QString(command).arg(source, out));
        return out;
    }

    Pixels reference(const QString &file, Reference r)
    {
        return r == Reference::Netpbm ? netpbmPcxPixels(file, scratch) : imageMagickPixels(file, scratch);
    }

    bool open(RasterRecord &raster, const QString &file)
    {
        raster = RasterRecord {};
        const bool ok = rh.open(&raster, file.toLocal8Bit().constData(), 0) == 1;
        EXPECT_TRUE(ok) << file.toStdString() << " status " << raster.status;
        return ok;
    }

    // Several rectangles, the rows in order, backwards and sparse.
    void expectDrawsMatch(RasterRecord &raster, const Pixels &expected, std::uint8_t mask)
    {
        const int w = raster.width, h = raster.height;
        const struct {
            GridRect span;
            std::vector<int> rows;
            double s;
            // clang-format off
        } draws[] = {
            {{0, 0, w, h}, rowsOf(0, h), 0},
            {{3, 2, w - 5, h - 3}, rowsOf(2, h - 3), 0},
            {{w / 2, 0, w / 2 + 1, h}, rowsOf(0, h), 0},
            {{13, 7, 22, 8}, {7}, 0},
            {{5, 1, w - 1, h - 1}, [&] {
                 auto rows = rowsOf(1, h - 1);
                 std::reverse(rows.begin(), rows.end());
                 return rows;
             }(), 0},
            {{1, 0, w, h}, rowsOf(0, h, 3), 3},
            {{0, 4, 9, h}, rowsOf(h / 2, h), 0}, // a draw that does not begin at its top row
        };
        // clang-format on
        for (const auto &d : draws) {
            SCOPED_TRACE(::testing::Message() << "rectangle " << d.span.left << "," << d.span.top << " to "
                                              << d.span.right << "," << d.span.bottom);
            EXPECT_EQ(drawMismatches(rh, raster, d.span, expected, d.rows, d.s, mask), 0);
        }
    }
};

TEST_F(Images, EveryLayoutDrawsAsTheReferenceDecodesIt)
{
    const QString source = makePicture(53, 41);
    for (const Layout &l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        const QString file = make(l.make, source, l.file);
        // The fixture has the layout it is meant to have.
        const IffRecord seen = libraryView(iff, file.toStdString());
        EXPECT_EQ(std::make_tuple(seen.width, seen.height, seen.kind, seen.bitsPerSample, seen.lineOrder),
                  std::make_tuple(53, 41, l.kind, l.bits, l.lineOrder));
        const Pixels expected = reference(file, l.reference);
        ASSERT_EQ(std::make_pair(expected.width, expected.height), std::make_pair(53, 41));
        EXPECT_EQ(rh.isFormat(file.toLocal8Bit().constData()), 1);
        RasterRecord raster;
        if (!open(raster, file))
            continue;
        EXPECT_EQ(std::make_pair(raster.width, raster.height), std::make_pair(53, 41));
        EXPECT_STREQ(raster.fileName, file.toLocal8Bit().constData());
        expectDrawsMatch(raster, expected, l.mask);
        EXPECT_EQ(rh.close(&raster), 1);
        EXPECT_EQ(raster.state, nullptr);
        EXPECT_EQ(raster.palette, nullptr);
    }
    // Nothing stays loaded once every raster is closed.
    std::int32_t capacity = -1;
    EXPECT_EQ(iff.table(&capacity), 0);
    EXPECT_EQ(capacity, 0);
}

// Bottom-first and interlaced files large enough for several strips, drawn
// downward, upward and from the middle.
TEST_F(Images, LargeFilesReadInStrips)
{
    const QString source = makePicture(1600, 1000);
    const struct {
        const char *file;
        const char *make;
        std::uint8_t mask;
    } large[] = {
        {"large.bmp", "convert '%1' bmp3:'%2'", 0xFF},
        {"large-rle.tga", "convert '%1' -depth 5 -compress RLE '%2'", 0xF8},
        {"large-1bit.bmp", "convert '%1' -type bilevel '%2'", 0xFF},
        {"large.gif", "convert '%1' -interlace GIF '%2'", 0xFF},
    };
    for (const auto &l : large) {
        SCOPED_TRACE(l.file);
        const QString file = make(l.make, source, l.file);
        const Pixels expected = imageMagickPixels(file, scratch);
        RasterRecord raster;
        if (!open(raster, file))
            continue;
        auto upward = rowsOf(0, 1000);
        std::reverse(upward.begin(), upward.end());
        EXPECT_EQ(drawMismatches(rh, raster, {0, 0, 1600, 1000}, expected, rowsOf(0, 1000), 0, l.mask), 0);
        EXPECT_EQ(drawMismatches(rh, raster, {101, 0, 1597, 1000}, expected, upward, 0, l.mask), 0);
        EXPECT_EQ(drawMismatches(rh, raster, {7, 50, 900, 990}, expected, rowsOf(400, 990, 7), 7, l.mask), 0);
        rh.close(&raster);
    }
}

// Run-length BMPs written by hand, since ImageMagick writes no RLE4 and no
// jumps: runs, pixels as they are, a jump to a later line, and the end of the
// picture before its last line is full.
TEST_F(Images, RunLengthBmpWithJumps)
{
    const struct {
        const char *file;
        int bits;
        std::vector<std::uint8_t> codes;
    } files[] = {
        {"rle4.bmp", 4, {4, 0x12, 0, 3, 0x34, 0x50, 0, 2, 1, 1, 1, 0x70, 0, 0, 9, 0xab, 0, 0, 2, 0xcd, 0, 1}},
        {"rle8.bmp", 8, {3, 200, 0, 3, 7, 8, 9, 0, 0, 2, 2, 1, 0, 0, 5, 17, 0, 0, 9, 33, 0, 0, 1, 99, 0, 1}},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        const int colours = 1 << f.bits;
        QByteArray palette;
        for (int i = 0; i < colours; ++i)
            palette.append(char(i * 16)).append(char(255 - i)).append(char(i * 8)).append('\0');
        QByteArray codes(reinterpret_cast<const char *>(f.codes.data()), qsizetype(f.codes.size()));
        codes.append(QByteArray(8, '\0')); // readers may look past the end mark
        const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size());
        QByteArray bmp("BM");
        const auto le = [&](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                bmp.append(char(v >> (8 * i)));
        };
        le(offset + std::uint32_t(codes.size()), 4), le(0, 4), le(offset, 4);
        le(40, 4), le(9, 4), le(4, 4), le(1, 2), le(std::uint32_t(f.bits), 2), le(f.bits == 4 ? 2 : 1, 4);
        le(std::uint32_t(codes.size()), 4), le(2835, 4), le(2835, 4), le(std::uint32_t(colours), 4), le(0, 4);
        writeAll(folder.path(f.file), bmp + palette + codes);
        const Pixels expected = imageMagickPixels(folder.path(f.file), scratch);
        ASSERT_EQ(std::make_pair(expected.width, expected.height), std::make_pair(9, 4));
        RasterRecord raster;
        ASSERT_TRUE(open(raster, folder.path(f.file)));
        EXPECT_EQ(drawMismatches(rh, raster, {0, 0, 9, 4}, expected, {0, 1, 2, 3}), 0);
        EXPECT_EQ(drawMismatches(rh, raster, {1, 0, 8, 4}, expected, {3, 2, 1, 0}), 0);
        rh.close(&raster);
    }
}

// libjpeg's own decode of a file, row by row.
Pixels libjpegPixels(const QString &file, bool &grey)
{
    Pixels p;
    FILE *f = std::fopen(file.toLocal8Bit().constData(), "rb");
    if (!f)
        return p;
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    p.width = int(info.output_width);
    p.height = int(info.output_height);
    std::vector<std::uint8_t> row(std::size_t(p.width) * std::size_t(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&info, &r, 1);
        for (int x = 0; x < p.width; ++x)
            for (int k = 0; k < 3; ++k)
                p.rgb.append(char(row[std::size_t(grey ? x : 3 * x + k)]));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return p;
}

TEST_F(Images, JpegDrawsAsLibjpegDecodesIt)
{
    const QString source = makePicture(61, 45);
    const struct {
        const char *file;
        const char *make;
        bool grey;
    } jpegs[] = {
        {"a.jpg", "convert '%1' -quality 90 '%2'", false},
        {"b.jpg", "convert '%1' -sampling-factor 1x1 '%2'", false},
        {"c.jpg", "convert '%1' -interlace JPEG '%2'", false},
        {"d.jpg", "convert '%1' -colorspace gray '%2'", true},
        {"e.jpg", "convert '%1' -colorspace gray -interlace JPEG '%2'", true},
        {"f.jpg", "convert '%1' -define jpeg:restart-interval=1 '%2'", false},
    };
    for (const auto &j : jpegs) {
        SCOPED_TRACE(j.file);
        const QString file = make(j.make, source, j.file);
        bool grey = false;
        const Pixels expected = libjpegPixels(file, grey);
        ASSERT_EQ(std::make_pair(expected.width, expected.height), std::make_pair(61, 45));
        EXPECT_EQ(grey, j.grey);
        RasterRecord raster;
        if (!open(raster, file))
            continue;
        EXPECT_EQ(raster.pixelKind, std::uint32_t(j.grey ? PIXELS_GREY : PIXELS_RGB));
        expectDrawsMatch(raster, expected, 0xFF);
        rh.close(&raster);
    }
}

TEST_F(Images, HandlerDescribesItself)
{
    HandlerInfo info {};
    EXPECT_EQ(rh.identify(&info), 1);
    EXPECT_EQ(info.version, 2);
    EXPECT_STREQ(info.name, "ROSTEVIN.RHV");
    EXPECT_STREQ(info.description, "Multi-Format (Rostevin) Format Handler");
    ASSERT_EQ(info.extensionCount, 6);
    const char *extensions[] = {"bmp", "tif", "gif", "tga", "jpg", "pcx"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(info.extensions[i], extensions[i]);
}

// A 4-bit image drawn from column 3 to 8 delivers one byte a pixel: the low
// nibble of byte 1, then both nibbles of bytes 2 and 3.
TEST_F(Images, NibblesBecomeBytes)
{
    const QString file = make("convert '%1' -colors 16 bmp3:'%2'", makePicture(20, 6), "nibbles.bmp");
    IffRecord record {};
    const char *library = nullptr;
    ASSERT_EQ(iff.identify(file.toLocal8Bit().constData(), 1, &library), IFF_OK);
    record.libraryName = library;
    ASSERT_EQ(iff.open(&record, file.toLocal8Bit().constData(), IFF_READ), IFF_OK);
    ASSERT_EQ(std::make_pair(record.kind, record.bitsPerSample), std::make_pair(int(IFF_PALETTE), 4));
    std::uint8_t packed[10] = {};
    ASSERT_EQ(iff.seek(&record, 6 - 1 - 2), IFF_OK); // row 2, stored bottom first
    ASSERT_EQ(iff.read(&record, packed, 1), IFF_OK);
    iff.close(&record);
    iff.unload(&record);

    RasterRecord raster;
    ASSERT_TRUE(open(raster, file));
    const GridRect span {3, 2, 8, 3};
    std::int32_t width = 0;
    ASSERT_EQ(rh.startDraw(&raster, nullptr, &span, 0, &width), 1);
    EXPECT_EQ(width, 5);
    std::uint8_t *line = nullptr;
    std::int16_t offset = -1;
    ASSERT_EQ(rh.getLine(&raster, 2, &line, &offset), 1);
    const std::uint8_t expected[5] = {std::uint8_t(packed[1] & 15), std::uint8_t(packed[2] >> 4),
                                      std::uint8_t(packed[2] & 15), std::uint8_t(packed[3] >> 4),
                                      std::uint8_t(packed[3] & 15)};
    EXPECT_EQ(std::vector<std::uint8_t>(line, line + 5), std::vector<std::uint8_t>(expected, expected + 5));
    EXPECT_EQ(offset, 0);
    rh.endDraw(&raster);
    rh.close(&raster);
}

// A 16-bit pixel stored as lo 0x00, hi 0x7C (pure red in 5-5-5) delivers 248, 0, 0.
TEST_F(Images, FiveBitRedIsTwoHundredFortyEight)
{
    run(QString("convert -size 5x3 xc:red -depth 5 '%1'").arg(folder.path("red.tga")));
    const QByteArray bytes = readAll(folder.path("red.tga"));
    ASSERT_GE(bytes.size(), 20);
    EXPECT_EQ(std::uint8_t(bytes[18]), 0x00);
    EXPECT_EQ(std::uint8_t(bytes[19]), 0x7C);
    RasterRecord raster;
    ASSERT_TRUE(open(raster, folder.path("red.tga")));
    EXPECT_EQ(raster.pixelKind, std::uint32_t(PIXELS_RGB));
    EXPECT_EQ(raster.palette, nullptr);
    const GridRect span {1, 0, 4, 3};
    std::int32_t width = 0;
    ASSERT_EQ(rh.startDraw(&raster, nullptr, &span, 0, &width), 1);
    for (int row = 0; row < 3; ++row) {
        std::uint8_t *line = nullptr;
        std::int16_t offset = 0;
        ASSERT_EQ(rh.getLine(&raster, row, &line, &offset), 1);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(std::vector<std::uint8_t>(line + 3 * x, line + 3 * x + 3),
                      (std::vector<std::uint8_t> {248, 0, 0}));
    }
    rh.endDraw(&raster);
    rh.close(&raster);
}

// A TGA's descriptor says where its first stored row goes: bit 5 clear,
// the bottom (the usual origin, as netpbm writes it); set, the top. Drawn
// as netpbm's tgatoppm decodes it, whichever origin and coding. ImageMagick
// 6 writes the origin bit clear but its rows top first, so its default
// output stands upside down in every reader that follows the descriptor;
// with -orient TopLeft its file is right.
TEST_F(Images, TgaOriginsAreTheDescriptors)
{
    // Red above blue.
    const QString source = folder.path("red-over-blue.ppm");
    ASSERT_TRUE(run(QString("convert -size 6x2 xc:red -size 6x3 xc:blue -append '%1'").arg(source)));
    const struct {
        const char *file, *make;
        int descriptor;
        bool redOnTop;
    } cases[] = {
        {"netpbm.tga", "ppmtotga -rgb -norle '%1' > '%2'", 0x00, true},
        {"netpbm-rle.tga", "ppmtotga -rgb '%1' > '%2'", 0x00, true},
        {"magick-top-left.tga", "convert '%1' -orient TopLeft '%2'", 0x20, true},
        {"magick-top-left-rle.tga", "convert '%1' -orient TopLeft -compress RLE '%2'", 0x20, true},
        {"magick.tga", "convert '%1' '%2'", 0x00, false},
        {"magick-rle.tga", "convert '%1' -compress RLE '%2'", 0x00, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = make(c.make, source, c.file);
        const QByteArray bytes = readAll(file);
        ASSERT_GE(bytes.size(), 18);
        EXPECT_EQ(std::uint8_t(bytes[17]) & 0x30, c.descriptor);
        run(QString("tgatoppm '%1' > '%2'").arg(file, folder.path("netpbm.ppm")));
        const Pixels netpbm = imageMagickPixels(folder.path("netpbm.ppm"), scratch);
        ASSERT_EQ(std::make_pair(netpbm.width, netpbm.height), std::make_pair(6, 5));
        EXPECT_EQ(netpbm.at(0, 0)[0] == 255, c.redOnTop);
        RasterRecord raster;
        ASSERT_TRUE(open(raster, file));
        EXPECT_EQ(drawMismatches(rh, raster, {0, 0, 6, 5}, netpbm, rowsOf(0, 5)), 0);
        rh.close(&raster);
    }
}

// The rows of an interlaced image of height 10 lie in the file as its four
// passes put them: row 4 is file line 2, row 2 line 3, row 1 line 5, row 9 line 9.
TEST_F(Images, InterlacedRowsLieInPassOrder)
{
    const QString file = make("convert '%1' -interlace GIF '%2'", makePicture(12, 10), "ten.gif");
    const Pixels expected = imageMagickPixels(file, scratch);
    IffRecord record {};
    const char *library = nullptr;
    ASSERT_EQ(iff.identify(file.toLocal8Bit().constData(), 1, &library), IFF_OK);
    record.libraryName = library;
    ASSERT_EQ(iff.open(&record, file.toLocal8Bit().constData(), IFF_READ), IFF_OK);
    ASSERT_EQ(record.lineOrder, IFF_INTERLACED);
    std::uint8_t palette[768] = {};
    ASSERT_EQ(iff.control(&record, IFF_PALETTE_GET, 0, 0, palette), IFF_OK);
    // Which row each file line holds, read in file order.
    std::vector<int> rowOfLine;
    for (int fileLine = 0; fileLine < 10; ++fileLine) {
        std::uint8_t line[12] = {};
        ASSERT_EQ(iff.read(&record, line, 1), IFF_OK);
        int found = -1, matches = 0;
        for (int row = 0; row < 10; ++row) {
            bool same = true;
            for (int x = 0; x < 12; ++x)
                same = same && std::memcmp(palette + 3 * line[x], expected.at(x, row), 3) == 0;
            if (same)
                found = row, ++matches;
        }
        ASSERT_EQ(matches, 1) << "file line " << fileLine;
        rowOfLine.push_back(found);
    }
    for (const auto &[row, fileLine] : {std::pair {4, 2}, {2, 3}, {1, 5}, {9, 9}})
        EXPECT_EQ(rowOfLine[std::size_t(fileLine)], row);
    EXPECT_EQ(rowOfLine, (std::vector<int> {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
    // Seeking reaches a file line directly, backward too.
    std::uint8_t first[12] = {}, again[12] = {};
    ASSERT_EQ(iff.seek(&record, 5), IFF_OK);
    ASSERT_EQ(iff.read(&record, first, 1), IFF_OK);
    ASSERT_EQ(iff.seek(&record, 5), IFF_OK);
    ASSERT_EQ(iff.read(&record, again, 1), IFF_OK);
    EXPECT_EQ(std::memcmp(first, again, 12), 0);
    iff.close(&record);
    iff.unload(&record);
}

// A greyscale image whose library has no palette gets a grey ramp: entry i
// is 255 x i / 256, so 0 to 254.
TEST_F(Images, GreyWithoutPaletteGetsARamp)
{
    const QString file = make("convert '%1' -colorspace gray '%2'", makePicture(8, 8), "grey.jpg");
    RasterRecord raster;
    ASSERT_TRUE(open(raster, file));
    EXPECT_EQ(raster.pixelKind, std::uint32_t(PIXELS_GREY));
    ASSERT_NE(raster.palette, nullptr);
    EXPECT_EQ(raster.palette->magic, std::uint32_t(PALETTE_MAGIC));
    ASSERT_EQ(raster.palette->count, 256u);
    for (const auto &[i, v] : {std::pair {0, 0}, {1, 0}, {2, 1}, {128, 127}, {255, 254}})
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(raster.palette->entries[3 * i + k], v) << "entry " << i;
    rh.close(&raster);
}

// No image whose lines need more than 60,000 bytes: 20,001 pixels of 24
// bits need 60,003 and are refused at open; 20,000 are accepted.
TEST_F(Images, LinesOfMoreThanSixtyThousandBytesAreRefused)
{
    for (const auto &[width, accepted] : {std::pair {20000, true}, {20001, false}}) {
        // Wider than ImageMagick's limits: netpbm writes it, losslessly.
        const QString file = folder.path(QString("wide%1.tif").arg(width));
        const QByteArray ppm = picture(width, 2);
        writeAll(folder.path("wide.ppm"), ppm);
        run(QString("pnmtotiff -quiet '%1' > '%2'").arg(folder.path("wide.ppm"), file));
        EXPECT_EQ(rh.isFormat(file.toLocal8Bit().constData()), accepted ? 1 : 0) << width;
        RasterRecord raster {};
        EXPECT_EQ(rh.open(&raster, file.toLocal8Bit().constData(), 0), accepted ? 1 : 0) << width;
        EXPECT_EQ(raster.status, accepted ? 0 : 5);
        if (accepted) {
            const Pixels expected {width, 2, ppm.right(qsizetype(width) * 2 * 3)};
            EXPECT_EQ(drawMismatches(rh, raster, {19990, 0, 20000, 2}, expected, {0, 1}), 0);
            EXPECT_EQ(drawMismatches(rh, raster, {0, 0, 20000, 2}, expected, {1, 0}), 0);
        }
        rh.close(&raster);
        EXPECT_EQ(iff.table(nullptr), 0) << "the library stays loaded after a refused open";
    }
}

// One-bit rows copied into strips take the bytes from the one holding the
// left column: an unaligned draw needs a byte more than its width alone.
TEST_F(Images, UnalignedOneBitStripsKeepEveryBit)
{
    const QString file = make("convert '%1' -type bilevel '%2'", makePicture(64, 30), "bits.bmp");
    const Pixels expected = imageMagickPixels(file, scratch);
    RasterRecord raster;
    ASSERT_TRUE(open(raster, file));
    ASSERT_EQ(raster.pixelKind, std::uint32_t(PIXELS_BITS));
    for (const GridRect &span : {GridRect {5, 0, 13, 30}, GridRect {7, 3, 8, 29}, GridRect {1, 0, 64, 30},
                                 GridRect {9, 2, 23, 20}, GridRect {63, 0, 64, 30}})
        EXPECT_EQ(drawMismatches(rh, raster, span, expected, rowsOf(span.top, span.bottom)), 0)
            << span.left << " to " << span.right;
    // The bit offset is where the left column sits in the first byte.
    const GridRect span {13, 0, 20, 30};
    ASSERT_EQ(rh.startDraw(&raster, nullptr, &span, 0, nullptr), 1);
    std::uint8_t *line = nullptr;
    std::int16_t offset = -1;
    ASSERT_EQ(rh.getLine(&raster, 4, &line, &offset), 1);
    EXPECT_EQ(offset, 5);
    rh.endDraw(&raster);
    rh.close(&raster);
}

TEST_F(Images, StatusCodesSayWhatFailed)
{
    writeAll(folder.path("text.bmp"), "this is no picture at all, just words");
    writeAll(folder.path("broken.gif"), QByteArray("GIF89a") + QByteArray(40, '\x7f'));
    run(QString("convert '%1' -colorspace CMYK '%2'").arg(makePicture(9, 9), folder.path("cmyk.jpg")));
    const struct {
        QString file;
        int status;
    } opens[] = {
        {folder.path("missing.bmp"), 9}, // cannot be identified
        {folder.path("text.bmp"), 9},    // no library knows it
        {folder.path("broken.gif"), 1},  // the library cannot open it
        {folder.path("cmyk.jpg"), 1},    // a colour space the library does not serve
    };
    for (const auto &o : opens) {
        RasterRecord raster {};
        EXPECT_EQ(rh.open(&raster, o.file.toLocal8Bit().constData(), 0), 0) << o.file.toStdString();
        EXPECT_EQ(raster.status, o.status) << o.file.toStdString();
        EXPECT_EQ(rh.lastError(&raster), o.status);
        EXPECT_EQ(raster.state, nullptr);
        EXPECT_EQ(raster.palette, nullptr);
        EXPECT_EQ(rh.isFormat(o.file.toLocal8Bit().constData()), 0);
    }
    EXPECT_EQ(iff.table(nullptr), 0);

    const QString file = make("convert '%1' '%2'", makePicture(10, 8), "ok.tga");
    RasterRecord raster;
    ASSERT_TRUE(open(raster, file));
    std::int32_t width = 0;
    for (const GridRect &outside : {GridRect {0, 0, 11, 8}, GridRect {-1, 0, 5, 8}, GridRect {0, 0, 5, 9},
                                    GridRect {6, 0, 5, 8}, GridRect {0, 5, 5, 4}}) {
        EXPECT_EQ(rh.startDraw(&raster, nullptr, &outside, 0, &width), 0);
        EXPECT_EQ(raster.status, 8);
    }
    std::uint8_t *line = nullptr;
    EXPECT_EQ(rh.getLine(&raster, 0, &line, nullptr), 0); // no draw
    EXPECT_EQ(raster.status, 5);
    const GridRect span {2, 2, 6, 5};
    ASSERT_EQ(rh.startDraw(&raster, nullptr, &span, 0, &width), 1);
    EXPECT_EQ(raster.status, 0);
    for (int row : {1, 5, -1, 100}) {
        EXPECT_EQ(rh.getLine(&raster, row, &line, nullptr), 0);
        EXPECT_EQ(raster.status, 8);
    }
    EXPECT_EQ(rh.getLine(&raster, 3, &line, nullptr), 1); // the draw is still usable
    EXPECT_EQ(raster.status, 0);
    // Asked again, the same row comes from the same place.
    std::uint8_t *again = nullptr;
    EXPECT_EQ(rh.getLine(&raster, 3, &again, nullptr), 1);
    EXPECT_EQ(again, line);
    // A draw started over another ends it first.
    ASSERT_EQ(rh.startDraw(&raster, nullptr, &span, 0, &width), 1);
    EXPECT_EQ(rh.endDraw(&raster), 1);
    EXPECT_EQ(iff.table(nullptr), 1); // the library stays until the close
    EXPECT_EQ(rh.close(&raster), 1);
    EXPECT_EQ(iff.table(nullptr), 0);
    EXPECT_EQ(rh.close(&raster), 1); // nothing left to close
}

// Damaged files: cut short or with bytes overwritten, every file either
// fails with a status or delivers its rows; nothing reads or writes out of
// bounds (the sanitizer build runs this too).
TEST_F(Images, DamagedFilesFailCleanly)
{
    const QString source = makePicture(40, 30);
    const struct {
        const char *file;
        const char *make;
        // clang-format off
    } originals[] = {
        {"d.bmp", "convert '%1' bmp3:'%2'"},           {"d8.bmp", "convert '%1' -type palette '%2'"},
        {"d.tga", "convert '%1' -compress RLE '%2'"},   {"dm.tga", "convert '%1' -type palette '%2'"},
        {"d.pcx", "convert '%1' '%2'"},                 {"d8.pcx", "convert '%1' -type palette '%2'"},
        {"d.gif", "convert '%1' -interlace GIF '%2'"}, {"d.tif", "convert '%1' -compress LZW '%2'"},
        {"dp.tif", "convert '%1' -interlace plane '%2'"}, {"d.jpg", "convert '%1' '%2'"},
        {"dp.jpg", "convert '%1' -interlace JPEG '%2'"},
    };
    // clang-format on
    int opened = 0, failedLines = 0, refused = 0;
    for (const auto &o : originals) {
        const QByteArray whole = readAll(make(o.make, source, o.file));
        ASSERT_GT(whole.size(), 100) << o.file;
        std::vector<QByteArray> damaged;
        for (qsizetype cut : {qsizetype(20), qsizetype(40), whole.size() / 3, whole.size() / 2, whole.size() - 1})
            damaged.push_back(whole.left(cut));
        for (int at : {2, 5, 8, 12, 14, 16, 18, 22, 26, 30, 60}) {
            for (char v : {'\x00', '\xff', '\x7f'}) {
                QByteArray b = whole;
                b[at] = v;
                b[at + 1] = v;
                damaged.push_back(b);
            }
        }
        for (std::size_t i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << o.file << " variant " << i);
            const QString path = folder.path(QString("damaged-") + o.file);
            writeAll(path, damaged[i]);
            rh.isFormat(path.toLocal8Bit().constData());
            RasterRecord raster {};
            if (rh.open(&raster, path.toLocal8Bit().constData(), 0) != 1) {
                EXPECT_NE(raster.status, 0);
                ++refused;
                continue;
            }
            ++opened;
            const GridRect span {0, 0, raster.width, std::min(raster.height, 4000)};
            if (raster.width <= 20000 && rh.startDraw(&raster, nullptr, &span, 0, nullptr) == 1) {
                for (int row = 0; row < span.bottom; ++row) {
                    std::uint8_t *line = nullptr;
                    std::int16_t offset = 0;
                    if (rh.getLine(&raster, row, &line, &offset) != 1) {
                        EXPECT_EQ(raster.status, 5);
                        ++failedLines;
                    }
                }
                rh.endDraw(&raster);
            }
            rh.close(&raster);
        }
    }
    EXPECT_EQ(iff.table(nullptr), 0);
    // The damage was felt both ways.
    EXPECT_GT(refused, 0);
    EXPECT_GT(failedLines, 0);
    EXPECT_GT(opened, 0);
}

// The handler over a stand-in format library that logs what it is asked
// and answers as a test tells it: the order of reading, the line functions'
// conversions, and a library that misreports its line size or palette.
class Probed : public ::testing::Test {
protected:
    ImageFolder folder {{{"iff_probe.so", "ardwell.so"}}};
    Rostevin &rh = folder.rh;
    platform::Module probe {folder.file("ardwell.so")};
    const char *(*probeLog)() = probe.function<const char *(*)()>("ProbeLog");
    void (*probeClear)() = probe.function<void (*)()>("ProbeClear");

    // Opens a probe image described by its line of fields.
    bool open(RasterRecord &raster, const char *fields, int expectedStatus = 0)
    {
        const QString file = folder.path("probe.tif");
        writeAll(file, QByteArray("II*", 4) + fields);
        raster = RasterRecord {};
        const int opened = rh.open(&raster, file.toLocal8Bit().constData(), 0);
        EXPECT_EQ(raster.status, expectedStatus) << fields;
        probeClear();
        return opened == 1;
    }
    // Opens a probe image and starts a draw of `span`, the log emptied.
    bool draw(RasterRecord &raster, const char *fields, const GridRect &span, double s = 0)
    {
        if (!open(raster, fields))
            return false;
        const bool started = rh.startDraw(&raster, nullptr, &span, s, nullptr) == 1;
        EXPECT_TRUE(started) << fields << " status " << raster.status;
        probeClear();
        return started;
    }
    static std::uint8_t byteOf(int fileLine, int i) { return std::uint8_t(7 * fileLine + 3 * i); }
    std::string log() const { return probeLog(); }
};

// A bottom-first image of height 100 drawn from row 0 with rows per strip 30:
// the first strip reads file lines 70 to 99, upward, into rows 29 to 0.
TEST_F(Probed, BottomFirstStripsReadTheFileForward)
{
    RasterRecord raster;
    ASSERT_TRUE(draw(raster, " 64 100 2 8 1 ramp 0", {0, 0, 64, 30}));
    for (int row = 0; row < 30; ++row) {
        std::uint8_t *line = nullptr;
        ASSERT_EQ(rh.getLine(&raster, row, &line, nullptr), 1);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(line[i], byteOf(99 - row, i)) << "row " << row;
    }
    std::string expected = "seek 70 ";
    for (int fileLine = 70; fileLine < 100; ++fileLine)
        expected += "read " + std::to_string(fileLine) + " ";
    EXPECT_EQ(log(), expected);
    rh.endDraw(&raster);

    // Strips of 25 rows (40,000 bytes a row): each later strip goes back to
    // its lowest row in the same open image, whose library keeps its place,
    // and reads forward from there.
    rh.close(&raster);
    ASSERT_TRUE(draw(raster, " 40000 100 2 8 1 ramp 0", {0, 0, 40000, 100}));
    for (int row = 0; row < 100; ++row) {
        std::uint8_t *line = nullptr;
        ASSERT_EQ(rh.getLine(&raster, row, &line, nullptr), 1);
        ASSERT_EQ(line[39999], byteOf(99 - row, 39999)) << "row " << row;
    }
    expected.clear();
    for (int start : {75, 50, 25, 0}) {
        expected += "seek " + std::to_string(start) + " ";
        for (int fileLine = start; fileLine < start + 25; ++fileLine)
            expected += "read " + std::to_string(fileLine) + " ";
    }
    EXPECT_EQ(log(), expected);
    rh.endDraw(&raster);
    rh.close(&raster);
}

// A line that fails fails the lines after it in the file: the rows read
// before it are kept, and no line is read twice. Bottom first, file lines
// from 90 fail: rows 0 to 9.
TEST_F(Probed, FailedLinesAreNotReadAgain)
{
    RasterRecord raster;
    ASSERT_TRUE(draw(raster, " 40000 100 2 8 1 ramp 0 90", {0, 0, 40000, 100}));
    for (int row = 0; row < 100; ++row) {
        std::uint8_t *line = nullptr;
        const bool damaged = row < 10;
        ASSERT_EQ(rh.getLine(&raster, row, &line, nullptr), damaged ? 0 : 1) << "row " << row;
        if (damaged)
            EXPECT_EQ(raster.status, 5);
        else
            ASSERT_EQ(line[39999], byteOf(99 - row, 39999)) << "row " << row;
    }
    std::string expected = "seek 75 ";
    for (int fileLine = 75; fileLine < 90; ++fileLine)
        expected += "read " + std::to_string(fileLine) + " ";
    expected += "fail 90 ";
    for (int start : {50, 25, 0}) {
        expected += "seek " + std::to_string(start) + " ";
        for (int fileLine = start; fileLine < start + 25; ++fileLine)
            expected += "read " + std::to_string(fileLine) + " ";
    }
    EXPECT_EQ(log(), expected);
    rh.endDraw(&raster);
    rh.close(&raster);

    // Interlaced, 10 rows: file lines from 6 fail, rows 3, 5, 7 and 9.
    ASSERT_TRUE(draw(raster, " 64 10 2 8 2 ramp 0 6", {0, 0, 64, 10}));
    for (int row = 0; row < 10; ++row) {
        std::uint8_t *line = nullptr;
        EXPECT_EQ(rh.getLine(&raster, row, &line, nullptr), row % 2 && row > 1 ? 0 : 1) << "row " << row;
    }
    EXPECT_EQ(log(),
              "seek 0 read 0 seek 1 read 1 seek 2 read 2 seek 3 read 3 seek 4 read 4 seek 5 read 5 seek 6 fail 6 ");
    rh.endDraw(&raster);
    rh.close(&raster);
}

// Rows far apart (fewer rows a strip than s) are read a row at a time.
TEST_F(Probed, SparseRowsMakeStripsOfOne)
{
    RasterRecord raster;
    ASSERT_TRUE(draw(raster, " 64 100 2 8 1 ramp 0", {0, 10, 64, 100}, 200));
    for (int row : {10, 50}) {
        std::uint8_t *line = nullptr;
        ASSERT_EQ(rh.getLine(&raster, row, &line, nullptr), 1);
        EXPECT_EQ(line[5], byteOf(99 - row, 5));
    }
    EXPECT_EQ(log(), "seek 89 read 89 seek 49 read 49 ");
    rh.endDraw(&raster);
    rh.close(&raster);
}

// An interlaced strip's rows are read in file order, each into its row.
TEST_F(Probed, InterlacedStripsReadInFileOrder)
{
    RasterRecord raster;
    ASSERT_TRUE(draw(raster, " 64 10 2 8 2 ramp 0", {3, 0, 64, 10}));
    const int fileLineOfRow[10] = {0, 5, 3, 6, 2, 7, 4, 8, 1, 9};
    for (int row : {4, 0, 9, 2, 1, 3, 5, 6, 7, 8}) {
        std::uint8_t *line = nullptr;
        ASSERT_EQ(rh.getLine(&raster, row, &line, nullptr), 1);
        for (int i = 0; i < 61; ++i)
            ASSERT_EQ(line[i], byteOf(fileLineOfRow[row], 3 + i)) << "row " << row;
    }
    std::string expected;
    for (int fileLine = 0; fileLine < 10; ++fileLine)
        expected += "seek " + std::to_string(fileLine) + " read " + std::to_string(fileLine) + " ";
    EXPECT_EQ(log(), expected);
    rh.endDraw(&raster);
    rh.close(&raster);
}

// Kinds 4 and 6: three planes, plane k of row r at line k x height + r.
TEST_F(Probed, PlanesBecomeRedGreenBlue)
{
    for (const char *fields : {" 20 6 4 8 0 none 0", " 20 6 6 8 0 none 0"}) {
        RasterRecord raster;
        ASSERT_TRUE(draw(raster, fields, {2, 0, 19, 6}));
        EXPECT_EQ(raster.pixelKind, std::uint32_t(PIXELS_RGB));
        for (int row = 0; row < 6; ++row) {
            std::uint8_t *line = nullptr;
            ASSERT_EQ(rh.getLine(&raster, row, &line, nullptr), 1);
            for (int c = 0; c < 17; ++c)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(line[3 * c + k], byteOf(k * 6 + row, 2 + c)) << fields << " row " << row;
        }
        rh.endDraw(&raster);
        rh.close(&raster);
    }
}

// The line functions the handler refuses, and the palettes it needs.
TEST_F(Probed, UnusableImagesAreRefused)
{
    const struct {
        const char *fields;
        int status;
        // clang-format off
    } cases[] = {
        {" 20 6 4 8 1 none 0", 5},    // planes stored bottom first
        {" 20 6 3 8 2 none 0", 5},    // interlaced colour
        {" 20 6 2 6 1 ramp 0", 5},    // bottom first with 6 bits
        {" 20 6 2 3 0 ramp 0", 5},    // 3-bit palette
        {" 20 6 7 8 0 none 0", 5},    // a kind nobody knows
        {" 20 6 0 1 0 none 0", 5},    // one bit without a palette
        {" 20 6 2 8 0 none 0", 5},    // palette kind without a palette
        {" 20 6 2 8 0 broken 0", 5},  // a palette that cannot be had
        {" 20001 1 3 8 0 none 0", 5}, // 60,003 bytes a line
        {" 20000 1 3 8 0 none 0", 0},
        {" 20 6 2 8 7 ramp 0", 0}, // an unknown line order reads as top first
        {" 20 6 1 8 0 none 0", 0},
    };
    // clang-format on
    for (const auto &c : cases) {
        RasterRecord raster;
        EXPECT_EQ(open(raster, c.fields, c.status), c.status == 0) << c.fields;
        EXPECT_EQ(raster.state == nullptr, c.status != 0);
        rh.close(&raster);
    }
    EXPECT_EQ(folder.iff.table(nullptr), 0);
}

// A library that reports a line shorter than it writes, or a palette longer
// than the pixels can index, writes into room the handler made for it.
TEST_F(Probed, MisreportedSizesStayInsideTheBuffers)
{
    RasterRecord raster;
    ASSERT_TRUE(draw(raster, " 300 5 3 8 0 none 1", {290, 0, 300, 5}));
    std::uint8_t *line = nullptr;
    ASSERT_EQ(rh.getLine(&raster, 4, &line, nullptr), 1);
    EXPECT_EQ(line[29], byteOf(4, 3 * 299 + 2));
    rh.endDraw(&raster);
    rh.close(&raster);

    ASSERT_TRUE(open(raster, " 16 4 2 8 0 long 0"));
    ASSERT_NE(raster.palette, nullptr);
    EXPECT_EQ(raster.palette->count, 256u);
    EXPECT_EQ(raster.palette->entries[3 * 255], 255);
    rh.close(&raster);

    // 4-bit grey without a palette: 16 entries of 255 x i / 16.
    ASSERT_TRUE(open(raster, " 16 4 1 4 0 none 0"));
    ASSERT_NE(raster.palette, nullptr);
    ASSERT_EQ(raster.palette->count, 16u);
    EXPECT_EQ(raster.palette->entries[3 * 15], 239);
    EXPECT_EQ(raster.palette->entries[3 * 1], 15);
    rh.close(&raster);
}

} // namespace
