// Image and scene layers drawn through the real raster handlers beside the
// test, on fixtures GDAL makes and places: each way of placing an image
// puts its corners where gdalinfo says they are, and files that cannot be
// drawn or placed are refused by name with the old map kept.
#include "Files.h"
#include "terrova/MapWidget.h"
#include "Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

namespace {

const QColor SEA(0x1E, 0x3A, 0x5A);
// The fixture's corners, each an 8 x 8 block (one JPEG block) of its own
// colour in a grey picture of 40 x 24 pixels.
const QColor NORTH_WEST(230, 30, 30), NORTH_EAST(30, 220, 40), SOUTH_WEST(40, 40, 230), SOUTH_EAST(240, 230, 20);
constexpr int WIDTH = 40, HEIGHT = 24;

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

struct Corners {
    double west = 0, north = 0, east = 0, south = 0;
};

// Where GDAL says a raster's corners are.
Corners gdalCorners(const QString &file)
{
    const QJsonObject info = QJsonDocument::fromJson(runTool("gdalinfo", {"-json", file})).object();
    const QJsonObject corners = info["cornerCoordinates"].toObject();
    const QJsonArray ul = corners["upperLeft"].toArray(), lr = corners["lowerRight"].toArray();
    return {ul[0].toDouble(), ul[1].toDouble(), lr[0].toDouble(), lr[1].toDouble()};
}

class RasterLayers : public ::testing::Test {
protected:
    QTemporaryDir dir;
    MapWidget map;

    void SetUp() override
    {
        QImage picture(WIDTH, HEIGHT, QImage::Format_RGB32);
        picture.fill(QColor(128, 128, 128));
        QPainter p(&picture);
        p.fillRect(0, 0, 8, 8, NORTH_WEST);
        p.fillRect(WIDTH - 8, 0, 8, 8, NORTH_EAST);
        p.fillRect(0, HEIGHT - 8, 8, 8, SOUTH_WEST);
        p.fillRect(WIDTH - 8, HEIGHT - 8, 8, 8, SOUTH_EAST);
        p.end();
        ASSERT_TRUE(picture.save(dir.filePath("picture.ppm")));
        map.resize(800, 600);
        map.show();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // GDAL's copy of the picture in `format`, placed at 100-102 E,
    // 28.8-30 N (0.05 degree pixels) in longitude and latitude.
    QString translate(const QString &name, const QStringList &options)
    {
        runTool("gdal_translate", QStringList {"-q", "-a_ullr", "100", "30", "102", "28.8"} + options +
                                      QStringList {path("picture.ppm"), path(name)});
        return path(name);
    }
    bool open(const QByteArray &geoset, QString &error)
    {
        writeFile(dir, "map.gst", geoset);
        return map.openGeoset(path("map.gst"), error);
    }
    // The corners land where GDAL says: a quarter of a pixel inside each
    // its colour, a quarter of a pixel outside the sea.
    void expectCorners(const Corners &c, int tolerance, const char *what)
    {
        const QImage shot = map.grab().toImage();
        const double dx = (c.east - c.west) / WIDTH / 4, dy = (c.north - c.south) / HEIGHT / 4;
        auto colour = [&](double lon, double lat) { return shot.pixelColor(map.mapToScreen(lon, lat).toPoint()); };
        const struct {
            double lon, lat, inX, inY;
            QColor colour;
        } corners[] = {{c.west, c.north, 1, -1, NORTH_WEST},
                       {c.east, c.north, -1, -1, NORTH_EAST},
                       {c.west, c.south, 1, 1, SOUTH_WEST},
                       {c.east, c.south, -1, 1, SOUTH_EAST}};
        for (const auto &k : corners) {
            const QColor inside = colour(k.lon + k.inX * dx, k.lat + k.inY * dy);
            EXPECT_TRUE(near(inside, k.colour, tolerance))
                << what << " at " << k.lon << " " << k.lat << ": " << inside.name().toStdString();
            EXPECT_EQ(colour(k.lon - k.inX * dx, k.lat + k.inY * dy), SEA) << what << " west or east of " << k.lon;
            EXPECT_EQ(colour(k.lon + k.inX * dx, k.lat - k.inY * dy), SEA) << what << " north or south of " << k.lat;
        }
    }
};

TEST_F(RasterLayers, EachPlacementPutsTheCornersWhereGdalSays)
{
    const QByteArray view = "name = Placed\ncentre = 101 29.4\nscale = 400\n";
    struct Case {
        const char *what, *file;
        QStringList options;
        const char *gdalSide, *side; // GDAL's side file, and the name the layer finds it by ("": none)
        bool edgesOnTheLine;
        int tolerance; // JPEG changes colours a little
        // clang-format off
    } cases[] = {
        {"edges on the layer line", "edges.jpg", {"-of", "JPEG", "-co", "WORLDFILE=YES"}, "edges.wld", "", true, 40},
        {"a world file beside a JPEG", "world.jpg", {"-of", "JPEG", "-co", "WORLDFILE=YES"}, "world.wld",
         "world.jgw", false, 40},
        {"a world file beside a BMP", "world.bmp", {"-of", "BMP", "-co", "WORLDFILE=YES"}, "world.wld", "world.bpw",
         false, 0},
        {"a world file beside a plain TIFF", "plain.tif", {"-of", "GTiff", "-co", "PROFILE=BASELINE", "-co", "TFW=YES"},
         "plain.tfw", "plain.tfw", false, 0},
        {"GeoTIFF tags", "tags.tif", {"-of", "GTiff", "-a_srs", "EPSG:4326"}, "", "", false, 0},
        {"GeoTIFF tags of a pixel-is-point raster", "point.tif",
         {"-of", "GTiff", "-a_srs", "EPSG:4326", "-mo", "AREA_OR_POINT=Point"}, "", "", false, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        const QString file = translate(c.file, c.options);
        const Corners corners = gdalCorners(file);
        EXPECT_NEAR(corners.west, 100, 1e-9) << c.what;
        QFile::remove(file + ".aux.xml");
        if (*c.gdalSide && QLatin1String(c.gdalSide) != QLatin1String(c.side)) {
            ASSERT_TRUE(QFile::exists(path(c.gdalSide))) << c.what;
            if (*c.side)
                QFile::rename(path(c.gdalSide), path(c.side));
            else
                QFile::remove(path(c.gdalSide));
        }
        QByteArray line = QByteArray("layer = raster ") + c.file;
        if (c.edgesOnTheLine)
            line += QString(" %1 %2 %3 %4")
                        .arg(corners.west)
                        .arg(corners.north)
                        .arg(corners.east)
                        .arg(corners.south)
                        .toLatin1();
        QString error;
        ASSERT_TRUE(open(view + line + "\n", error)) << c.what << ": " << error.toStdString();
        expectCorners(corners, c.tolerance, c.what);
    }
}

TEST_F(RasterLayers, ASceneDrawsWhereItsHeaderPlacesIt)
{
    // GDAL writes the raw bands, the header with the placement keywords
    // and a projection file; the scene handler wants its bands named.
    const QString scene = translate("scene.bil", {"-of", "EHdr", "-a_srs", "EPSG:4326"});
    const Corners corners = gdalCorners(scene);
    QFile header(path("scene.hdr"));
    ASSERT_TRUE(header.open(QIODevice::Append));
    header.write("BAND_RGB 1 2 3\n");
    header.close();
    QString error;
    ASSERT_TRUE(open("name = Scene\ncentre = 101 29.4\nscale = 400\nlayer = scene scene.bil\n", error))
        << error.toStdString();
    expectCorners(corners, 0, "scene");
}

TEST_F(RasterLayers, RefusedFilesKeepTheMap)
{
    QString error;
    translate("kept.tif", {"-of", "GTiff", "-a_srs", "EPSG:4326"});
    ASSERT_TRUE(open("name = Kept\ncentre = 101 29.4\nscale = 400\nlayer = raster kept.tif\n", error))
        << error.toStdString();
    const Corners kept = gdalCorners(path("kept.tif"));

    // A projected sheet over the same picture, a JPEG with nothing to place
    // it, a file no image library reads, a world file that is a FIFO, a
    // projection file beside a world file that says projected, and a scene
    // one byte short of its header's size.
    translate("utm.tif", {"-of", "GTiff", "-a_srs", "EPSG:32649", "-a_ullr", "500000", "3200000", "502400", "3198560"});
    translate("lost.jpg", {"-of", "JPEG"});
    writeFile(dir, "noise.jpg", QByteArray(4096, '\x5A'));
    translate("piped.jpg", {"-of", "JPEG"});
    ASSERT_EQ(mkfifo(QFile::encodeName(path("piped.jgw")).constData(), 0600), 0);
    translate("metres.jpg", {"-of", "JPEG", "-co", "WORLDFILE=YES"});
    QFile::rename(path("metres.wld"), path("metres.jgw"));
    writeFile(dir, "metres.prj",
              R"(PROJCS["WGS 84 / UTM zone 49N",GEOGCS["WGS 84"],PROJECTION["Transverse_Mercator"]])");
    translate("short.bil", {"-of", "EHdr"});
    {
        QFile h(path("short.hdr"));
        ASSERT_TRUE(h.open(QIODevice::Append));
        h.write("BAND_RGB 1 2 3\n");
    }
    QFile::resize(path("short.bil"), QFileInfo(path("short.bil")).size() - 1);
    const struct {
        const char *line, *file, *why;
    } cases[] = {
        {"raster utm.tif", "utm.tif", "projected"},
        {"raster lost.jpg", "lost.jpg", "does not say where it lies"},
        {"raster noise.jpg", "noise.jpg", "the image handler does not read it"},
        {"raster piped.jpg", "piped.jgw", "not a regular file"},
        {"raster metres.jpg", "metres.prj", "projected"},
        {"scene short.bil", "short.bil", "the scene handler does not read it"},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(
            open(QByteArray("name = Refused\ncentre = 101 29.4\nscale = 400\nlayer = ") + c.line + "\n", error))
            << c.line;
        EXPECT_TRUE(error.contains(path(c.file)) && error.contains(c.why)) << c.line << ": " << error.toStdString();
        EXPECT_EQ(map.geoset().name, "Kept");
    }
    expectCorners(kept, 0, "the kept map");
}

} // namespace
