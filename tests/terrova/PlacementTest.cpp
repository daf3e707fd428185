// Where an image lies when its geoset line does not say: world files, scene
// headers and GeoTIFF tags, in longitude and latitude, and the damaged,
// projected and hostile ones refused by name.
#include "Files.h"
#include "terrova/GeoTiff.h"
#include "terrova/Placement.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Edges as the layers keep them, from west, north, east, south.
QRectF edges(double west, double north, double east, double south)
{
    return QRectF(QPointF(west, south), QPointF(east, north));
}

void expectEdges(const std::optional<QRectF> &got, const QRectF &want, const char *what)
{
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_NEAR(got->left(), want.left(), 1e-9) << what;
    EXPECT_NEAR(got->right(), want.right(), 1e-9) << what;
    EXPECT_NEAR(got->top(), want.top(), 1e-9) << what;
    EXPECT_NEAR(got->bottom(), want.bottom(), 1e-9) << what;
}

class Placement : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString write(const QString &name, const QByteArray &bytes) { return writeFile(dir, name, bytes); }
};

TEST_F(Placement, WorldFiles)
{
    // A 40 x 20 image of 0.05 degree pixels whose top-left pixel's centre
    // is at 100.025 E, 29.975 N: it covers 100-102 E, 29-30 N.
    const QSize size(40, 20);
    const QByteArray good = "0.05\n0\n0\n-0.05\n100.025\n29.975\n";
    struct Case {
        const char *image, *world;
        QByteArray text;
        const char *error; // null: placed at 100 30 102 29
    } cases[] = {
        {"a.jpg", "a.jgw", good, nullptr},
        {"b.JPG", "b.JGW", good, nullptr},
        {"c.tif", "c.tfw", "  0.05 0 0 -0.05 100.025 29.975  \n\n", nullptr},
        {"d.bmp", "d.bmpw", good, nullptr},
        {"e.gif", "e.wld", good, nullptr},
        {"f.tif", "f.tfw", "0.05\n0\n0\n-0.05\n100.025\n", "needs six numbers"},
        {"g.tif", "g.tfw", "0.05\n0\n0\n-0.05\n100.025\nnorth\n", "needs six numbers"},
        {"h.tif", "h.tfw", "0.05\n0.01\n0\n-0.05\n100.025\n29.975\n", "turns the image"},
        {"i.tif", "i.tfw", "0.05\n0\n0\n0.05\n100.025\n29.975\n", "does not have north up"},
        {"j.tif", "j.tfw", "0\n0\n0\n-0.05\n100.025\n29.975\n", "no usable placement"},
        {"k.tif", "k.tfw", "nan\n0\n0\n-0.05\n100.025\n29.975\n", "needs six numbers"},
        // Metres of a projected sheet, which no longitude can be.
        {"l.tif", "l.tfw", "30\n0\n0\n-30\n500015\n2999985\n", "not longitude and latitude"},
        {"m.tif", "m.tfw", "0.05\n0\n0\n-0.05\n100.025\n95\n", "not longitude and latitude"},
    };
    for (const Case &c : cases) {
        const QString image = write(c.image, "pixels");
        const QString world = write(c.world, c.text);
        std::optional<QRectF> placed;
        QString error;
        const bool ok = readWorldFile(image, size, placed, error);
        if (!c.error) {
            EXPECT_TRUE(ok) << c.world << ": " << error.toStdString();
            expectEdges(placed, edges(100, 30, 102, 29), c.world);
        } else {
            EXPECT_FALSE(ok) << c.world;
            EXPECT_FALSE(placed.has_value()) << c.world;
            EXPECT_TRUE(error.contains(world) && error.contains(c.error)) << error.toStdString();
        }
    }

    // None beside it: nothing placed, nothing wrong.
    std::optional<QRectF> placed;
    QString error;
    EXPECT_TRUE(readWorldFile(write("alone.jpg", "pixels"), size, placed, error));
    EXPECT_FALSE(placed.has_value());

    // A projection file beside it decides: longitude and latitude pass,
    // a projected system is refused by the projection file's name.
    const QString image = write("p.jpg", "pixels");
    write("p.jgw", good);
    write(
        "p.prj",
        R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],UNIT["degree",0.0174532925199433]])");
    EXPECT_TRUE(readWorldFile(image, size, placed, error)) << error.toStdString();
    write("p.prj",
          R"(PROJCS["WGS 84 / UTM zone 49N",GEOGCS["WGS 84",DATUM["WGS_1984"]],PROJECTION["Transverse_Mercator"]])");
    EXPECT_FALSE(readWorldFile(image, size, placed, error));
    EXPECT_TRUE(error.contains(dir.filePath("p.prj")) && error.contains("projected")) << error.toStdString();
}

TEST_F(Placement, HostileWorldFilesAreRefusedByName)
{
    // A world file that is a FIFO would hang a plain read, a device would
    // never end, a huge one would take the memory: each is refused at once.
    const QString image = write("w.jpg", "pixels");
    const QString fifo = dir.filePath("w.jgw");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::optional<QRectF> placed;
    QString error;
    EXPECT_FALSE(readWorldFile(image, QSize(4, 4), placed, error));
    EXPECT_TRUE(error.contains(fifo) && error.contains("not a regular file")) << error.toStdString();

    const QString device = write("d.jpg", "pixels");
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("d.jgw")));
    EXPECT_FALSE(readWorldFile(device, QSize(4, 4), placed, error));
    EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();

    const QString large = write("l.jpg", "pixels");
    write("l.jgw", QByteArray(2 * 1024 * 1024, '1'));
    EXPECT_FALSE(readWorldFile(large, QSize(4, 4), placed, error));
    EXPECT_TRUE(error.contains("larger than")) << error.toStdString();
    EXPECT_FALSE(placed.has_value());
}

TEST_F(Placement, SceneHeaders)
{
    const QSize size(40, 20);
    struct Case {
        QByteArray header;
        const char *error; // null: placed; "" : no placement
    } cases[] = {
        {"NCOLS 40\nNROWS 20\nulxmap 100.025\nULYMAP 29.975\nXDIM 0.05\nYDIM 0.05\n", nullptr},
        {"NCOLS 40\nNROWS 20\nNBANDS 1\nNBITS 8\n", ""},
        {"ULXMAP 100.025\nULYMAP 29.975\nXDIM 0.05\n", "only in part"},
        {"ULXMAP 100.025\nULYMAP 29.975\nXDIM 0.05\nYDIM\n", "YDIM needs one number"},
        {"ULXMAP 500015\nULYMAP 2999985\nXDIM 30\nYDIM 30\n", "not longitude and latitude"},
    };
    for (const Case &c : cases) {
        const QString scene = write("s.bil", "pixels");
        const QString header = write("s.hdr", c.header);
        std::optional<QRectF> placed;
        QString error;
        const bool ok = readHeaderPlacement(scene, size, placed, error);
        if (!c.error) {
            EXPECT_TRUE(ok) << error.toStdString();
            expectEdges(placed, edges(100, 30, 102, 29), c.header.constData());
        } else if (!*c.error) {
            EXPECT_TRUE(ok) << error.toStdString();
            EXPECT_FALSE(placed.has_value());
        } else {
            EXPECT_FALSE(ok) << c.header.constData();
            EXPECT_TRUE(error.contains(header) && error.contains(c.error)) << error.toStdString();
        }
    }
}

// A little-endian TIFF of a 4 x 2 grey image in one strip, with the extra
// tags given: just what a writer of GeoTIFF puts in, or a hostile one.
struct Tag {
    std::uint16_t tag, type;
    std::uint32_t count;
    QByteArray values; // count values of the type, in file order
};

QByteArray doubles(std::initializer_list<double> values)
{
    QByteArray out;
    for (const double v : values)
        out.append(reinterpret_cast<const char *>(&v), sizeof v);
    return out;
}

QByteArray shorts(std::initializer_list<std::uint16_t> values)
{
    QByteArray out;
    for (const std::uint16_t v : values)
        out.append(reinterpret_cast<const char *>(&v), sizeof v);
    return out;
}

QByteArray tiff(std::vector<Tag> extra)
{
    constexpr std::uint16_t SHORT = 3, LONG = 4;
    // clang-format off
    std::vector<Tag> tags = {
        {256, SHORT, 1, shorts({4})},   {257, SHORT, 1, shorts({2})}, {258, SHORT, 1, shorts({8})},
        {259, SHORT, 1, shorts({1})},   {262, SHORT, 1, shorts({1})}, {273, LONG, 1, {}},
        {277, SHORT, 1, shorts({1})},   {278, SHORT, 1, shorts({2})}, {279, LONG, 1, {}},
    };
    // clang-format on
    tags.insert(tags.end(), extra.begin(), extra.end());
    std::sort(tags.begin(), tags.end(), [](const Tag &a, const Tag &b) { return a.tag < b.tag; });
    const std::uint32_t ifdBytes = 2 + 12 * std::uint32_t(tags.size()) + 4;
    QByteArray data; // values too long for their entry, then the pixels
    QByteArray ifd;
    auto put16 = [](QByteArray &b, std::uint16_t v) { b.append(reinterpret_cast<const char *>(&v), 2); };
    auto put32 = [](QByteArray &b, std::uint32_t v) { b.append(reinterpret_cast<const char *>(&v), 4); };
    put16(ifd, std::uint16_t(tags.size()));
    std::uint32_t pixelsAt = 0;
    std::vector<std::pair<int, QByteArray>> later;
    for (Tag &t : tags) {
        put16(ifd, t.tag);
        put16(ifd, t.type);
        put32(ifd, t.count);
        if (t.tag == 273 || t.tag == 279) {
            later.push_back({int(ifd.size()), {}});
            put32(ifd, t.tag == 279 ? 8u : 0u);
        } else if (t.values.size() <= 4) {
            ifd.append(t.values.leftJustified(4, '\0', true));
        } else {
            put32(ifd, 8 + ifdBytes + std::uint32_t(data.size()));
            data.append(t.values);
        }
    }
    put32(ifd, 0);
    pixelsAt = 8 + ifdBytes + std::uint32_t(data.size());
    for (auto &[at, unused] : later)
        if (ifd.mid(at, 4) == QByteArray(4, '\0'))
            std::memcpy(ifd.data() + at, &pixelsAt, 4);
    QByteArray file("II*\0\x08\0\0\0", 8);
    return file + ifd + data + QByteArray("\x10\x20\x30\x40\x50\x60\x70\x80", 8);
}

constexpr std::uint16_t SHORT = 3, FLOAT = 11, DOUBLE = 12;
const Tag GEOGRAPHIC {34735, SHORT, 8, shorts({1, 1, 0, 1, 1024, 0, 1, 2})};

TEST_F(Placement, GeoTiffTags)
{
    // A 4 x 2 image of half-degree columns and quarter-degree rows whose
    // top-left corner is at 100 E, 30 N: 100-102 E, 29.5-30 N.
    const Tag scale {33550, DOUBLE, 3, doubles({0.5, 0.25, 0})};
    const Tag tie {33922, DOUBLE, 6, doubles({0, 0, 0, 100, 30, 0})};
    auto keys = [](std::initializer_list<std::uint16_t> entries) {
        QByteArray k = shorts({1, 1, 0, std::uint16_t(entries.size() / 4)});
        for (const std::uint16_t v : entries)
            k.append(reinterpret_cast<const char *>(&v), 2);
        return Tag {34735, SHORT, std::uint32_t(k.size() / 2), k};
    };
    struct Case {
        const char *name;
        std::vector<Tag> tags;
        const char *error; // null: placed at `at`
        QRectF at;
        // clang-format off
    } cases[] = {
        {"tie point and scale", {scale, tie, GEOGRAPHIC}, nullptr, edges(100, 30, 102, 29.5)},
        {"without geo keys", {scale, tie}, nullptr, edges(100, 30, 102, 29.5)},
        {"a tie point inside the image", {scale, {33922, DOUBLE, 6, doubles({2, 1, 0, 101, 29.75, 0})}, GEOGRAPHIC},
         nullptr, edges(100, 30, 102, 29.5)},
        // Pixel is point: the tie point is the top-left pixel's centre.
        {"pixel is point", {scale, tie, keys({1024, 0, 1, 2, 1025, 0, 1, 2})}, nullptr,
         edges(99.75, 30.125, 101.75, 29.625)},
        {"model transformation",
         {{34264, DOUBLE, 16, doubles({0.5, 0, 0, 100, 0, -0.25, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1})}, GEOGRAPHIC},
         nullptr, edges(100, 30, 102, 29.5)},
        {"degrees by their code", {scale, tie, keys({1024, 0, 1, 2, 2054, 0, 1, 9102})}, nullptr,
         edges(100, 30, 102, 29.5)},
        {"projected model", {scale, tie, keys({1024, 0, 1, 1})}, "projected", {}},
        {"geocentric model", {scale, tie, keys({1024, 0, 1, 3})}, "projected", {}},
        {"a projected system alone", {scale, tie, keys({3072, 0, 1, 32649})}, "projected", {}},
        {"radians", {scale, tie, keys({1024, 0, 1, 2, 2054, 0, 1, 9101})}, "not in degrees", {}},
        {"turned", {{34264, DOUBLE, 16, doubles({0.5, 0.1, 0, 100, 0, -0.25, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1})}},
         "turned", {}},
        {"control points alone", {{33922, DOUBLE, 12, doubles({0, 0, 0, 100, 30, 0, 4, 2, 0, 102, 29.5, 0})}},
         "control points", {}},
        {"a short tie point", {scale, {33922, DOUBLE, 5, doubles({0, 0, 0, 100, 30})}}, "incomplete", {}},
        {"a short scale", {{33550, DOUBLE, 1, doubles({0.5})}, tie}, "incomplete", {}},
        {"a short transformation", {{34264, DOUBLE, 4, doubles({0.5, 0, 0, 100})}}, "incomplete", {}},
        // Values of another type than a placement's doubles would be read
        // past their end.
        {"a scale of floats", {{33550, FLOAT, 3, QByteArray(12, '\x01')}, tie}, "damaged", {}},
        {"keys claiming more than they hold", {scale, tie, {34735, SHORT, 4, shorts({1, 1, 0, 500})}}, "damaged",
         {}},
        {"keys of another version", {scale, tie, {34735, SHORT, 4, shorts({7, 1, 0, 0})}}, "damaged", {}},
        {"a zero scale", {{33550, DOUBLE, 3, doubles({0, 0.25, 0})}, tie}, "no usable placement", {}},
        {"a scale that is not a number", {{33550, DOUBLE, 3, doubles({NaN, 0.25, 0})}, tie}, "no usable placement",
         {}},
        {"south up", {{33550, DOUBLE, 3, doubles({0.5, -0.25, 0})}, tie}, "does not have north up", {}},
        {"beyond the pole", {scale, {33922, DOUBLE, 6, doubles({0, 0, 0, 100, 91, 0})}},
         "not longitude and latitude", {}},
    };
    // clang-format on
    for (const Case &c : cases) {
        const QString file = write("geo.tif", tiff(c.tags));
        std::optional<QRectF> placed;
        QString error;
        const bool ok = readGeoTiffPlacement(file, QSize(4, 2), placed, error);
        if (!c.error) {
            EXPECT_TRUE(ok) << c.name << ": " << error.toStdString();
            expectEdges(placed, c.at, c.name);
        } else {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_FALSE(placed.has_value()) << c.name;
            EXPECT_TRUE(error.contains(file) && error.contains(c.error)) << c.name << ": " << error.toStdString();
        }
    }
}

TEST_F(Placement, TiffsWithoutAPlacement)
{
    std::optional<QRectF> placed;
    QString error;
    // No geo tags, not a TIFF at all, or tags claiming far more values than
    // the file holds (libtiff drops them): nothing placed, nothing read past.
    const QByteArray huge = [] {
        QByteArray t = tiff({{33550, DOUBLE, 0x10000000, doubles({0.5})}, {33922, DOUBLE, 0x10000000, doubles({0})}});
        return t;
    }();
    for (const QByteArray &bytes : {tiff({}), QByteArray("\xFF\xD8\xFF\xE0 a jpeg"), huge}) {
        const QString file = write("plain.tif", bytes);
        EXPECT_TRUE(readGeoTiffPlacement(file, QSize(4, 2), placed, error)) << error.toStdString();
        EXPECT_FALSE(placed.has_value());
    }
    // A directory cut short is refused by name.
    const QString cut = write("cut.tif", tiff({}).left(20));
    EXPECT_FALSE(readGeoTiffPlacement(cut, QSize(4, 2), placed, error));
    EXPECT_TRUE(error.contains(cut)) << error.toStdString();
    // Tags for an image of another size than the handler reads.
    const QString other =
        write("other.tif",
              tiff({{33550, DOUBLE, 3, doubles({0.5, 0.25, 0})}, {33922, DOUBLE, 6, doubles({0, 0, 0, 100, 30, 0})}}));
    EXPECT_FALSE(readGeoTiffPlacement(other, QSize(40, 20), placed, error));
    EXPECT_TRUE(error.contains("another size")) << error.toStdString();
}

} // namespace
