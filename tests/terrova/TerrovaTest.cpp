// The map component's pure parts: the view, geodesic distances, overlay
// features and geosets.
#include "terrova/FeatureLayer.h"
#include "terrova/Geodesy.h"
#include "terrova/Geoset.h"
#include "Files.h"
#include "terrova/MapFile.h"
#include "terrova/MapView.h"
#include "terrova/VectorData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>

namespace {

// Everything a layer holds, as areas or as lines, in degrees.
QPainterPath whole(const VectorData &data, bool areas)
{
    return data.visiblePath(QRectF(QPointF(-1000, -1000), QPointF(1000, 1000)), QTransform(),
                            areas ? VectorData::AREAS : VectorData::LINES);
}

TEST(MapView, PixelsAndDegreesRoundTrip)
{
    MapView view(110.0, 25.0, 1000.0, QSize(960, 776));
    const QPointF centre = view.toPixel(110.0, 25.0);
    EXPECT_DOUBLE_EQ(centre.x(), 480.0);
    EXPECT_DOUBLE_EQ(centre.y(), 388.0);
    // North is up; a degree of longitude is shorter by cos(25 deg).
    const QPointF north = view.toPixel(110.0, 25.1);
    EXPECT_NEAR(north.y(), 388.0 - 100.0, 1e-9);
    const QPointF east = view.toPixel(110.1, 25.0);
    EXPECT_NEAR(east.x(), 480.0 + 100.0 * std::cos(25.0 * M_PI / 180.0), 1e-9);
    for (QPointF p : {QPointF(0, 0), QPointF(959, 775), QPointF(123.4, 567.8)}) {
        const QPointF m = view.toMap(p);
        const QPointF back = view.toPixel(m.x(), m.y());
        EXPECT_NEAR(back.x(), p.x(), 1e-9);
        EXPECT_NEAR(back.y(), p.y(), 1e-9);
    }
}

TEST(MapView, ZoomKeepsThePointUnderTheCursor)
{
    MapView view(110.0, 25.0, 200.0, QSize(800, 600));
    const QPointF cursor(650, 120);
    const QPointF before = view.toMap(cursor);
    view.zoomAbout(cursor, 2.5);
    EXPECT_DOUBLE_EQ(view.scale(), 500.0);
    const QPointF after = view.toMap(cursor);
    EXPECT_NEAR(after.x(), before.x(), 1e-7);
    EXPECT_NEAR(after.y(), before.y(), 1e-7);

    view.shiftView(100, 0); // the centre moves east, the content west
    EXPECT_GT(view.centreLongitude(), after.x() - 10);
    view.setScale(1e12);
    EXPECT_EQ(view.scale(), MapView::MAX_SCALE);
    view.setCentre(190.0, 95.0);
    EXPECT_NEAR(view.centreLongitude(), -170.0, 1e-12);
    EXPECT_EQ(view.centreLatitude(), MapView::MAX_CENTRE_LATITUDE);
}

TEST(MapView, TheViewStaysOnTheWorld)
{
    // Zoomed out as far as it goes, the world's height fills the window:
    // no row lies beyond a pole, wherever the operator puts the centre.
    struct Case {
        QSize window;
        double scale, longitude, latitude;
        // clang-format off
    } cases[] = {
        {{1280, 976}, 0, 110, 25}, {{1280, 976}, 0.5, -179.9, 80}, {{800, 600}, 4, 0, -89},
        {{800, 600}, 30, 170, 89}, {{300, 1200}, 1, 0, 0},        {{1280, 976}, 1e9, 110, 95},
    };
    // clang-format on
    for (const Case &c : cases) {
        MapView view(c.longitude, c.latitude, c.scale, c.window);
        EXPECT_GE(view.scale(), view.window().height() / 180.0 - 1e-9) << c.scale;
        EXPECT_LE(view.toMap(QPointF(0, 0)).y(), 90.0 + 1e-9) << c.scale << " " << c.latitude;
        EXPECT_GE(view.toMap(QPointF(0, c.window.height())).y(), -90.0 - 1e-9) << c.scale << " " << c.latitude;
        for (const QPointF pixel : {QPointF(0, 0), QPointF(c.window.width(), c.window.height() / 2.0)}) {
            const QPointF m = view.toMap(pixel);
            EXPECT_TRUE(std::abs(m.x()) <= 180 && std::isfinite(m.y())) << m.x() << " " << m.y();
        }
    }
    // A smaller window may zoom out further; one resized lets the zoom follow.
    MapView view(110, 25, 0, QSize(1280, 976));
    EXPECT_DOUBLE_EQ(view.scale(), 976 / 180.0);
    EXPECT_EQ(view.centreLatitude(), 0.0);
    view.setWindow(QSize(1280, 1800));
    EXPECT_DOUBLE_EQ(view.scale(), 10.0);
}

TEST(MapView, TheMapGoesOnAcrossTheAntimeridian)
{
    MapView view(175, 0, 50, QSize(1000, 600));
    // East of 180 E lies 180 W: pixels there read as western longitudes,
    // and western longitudes are drawn there.
    const QPointF east = view.toMap(QPointF(1000, 300));
    EXPECT_NEAR(east.x(), -175.0, 1e-9);
    const QPointF drawn = view.toPixel(-175, 0);
    EXPECT_NEAR(drawn.x(), 1000.0, 1e-9);
    // A line over it is drawn the short way, ten degrees long.
    const QLineF leg = view.toPixels(QPointF(175, 0), QPointF(-175, 0));
    EXPECT_NEAR(leg.dx(), 500.0, 1e-9);
    // Zooming about a pixel past the antimeridian keeps that place there.
    const QPointF cursor(900, 200), before = view.toMap(cursor);
    view.zoomAbout(cursor, 3);
    const QPointF after = view.toMap(cursor);
    EXPECT_NEAR(after.x(), before.x(), 1e-7);
    EXPECT_NEAR(after.y(), before.y(), 1e-7);
}

TEST(Geodesy, DistancesOnTheEllipsoid)
{
    // Reference values of the WGS84 ellipsoid: a degree along the equator
    // and a degree north from it.
    EXPECT_NEAR(geodesy::distance(0, 0, 1, 0), 111319.490793, 1e-5);
    EXPECT_NEAR(geodesy::distance(0, 0, 0, 1), 110574.388556, 1e-5);
    EXPECT_EQ(geodesy::distance(110, 25, 110, 25), 0.0);
    // Symmetric, and about 400 m for the simulated aircraft's circle radius.
    const double r = geodesy::distance(110.0, 25.0, 110.0, 25.0 + 400.0 / 110771.0);
    EXPECT_NEAR(r, 400.0, 0.5);
    EXPECT_DOUBLE_EQ(geodesy::distance(110.2, 25.3, 109.9, 24.8), geodesy::distance(109.9, 24.8, 110.2, 25.3));
}

TEST(FeatureLayer, IdsKeysAndSnapshots)
{
    FeatureLayer layer("AnimationLayer");
    MapFeature aircraft;
    aircraft.symbol = 53;
    aircraft.a = QPointF(110, 25);
    const int first = layer.insert(aircraft).id;
    MapFeature leg;
    leg.kind = MapFeature::LINE;
    leg.key = "leg-1";
    const int second = layer.insert(leg).id;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(layer.find(first)->key, "F1");

    const std::vector<MapFeature> before = layer.snapshot();
    EXPECT_TRUE(layer.remove(QString("leg-1")));
    EXPECT_FALSE(layer.remove(QString("leg-1")));
    EXPECT_TRUE(layer.remove(first));
    EXPECT_FALSE(layer.remove(first));
    EXPECT_EQ(layer.count(), 0);
    EXPECT_EQ(before.size(), 2u); // the snapshot kept what it saw
    // Ids are not reused: a stale id never reaches a newer feature.
    EXPECT_EQ(layer.insert(aircraft).id, 3);
    EXPECT_FALSE(layer.remove(1));
    EXPECT_EQ(layer.count(), 1);

    // A batch shows its changes once, at its end.
    EXPECT_TRUE(layer.takeChanged());
    layer.beginBatch();
    layer.insert(aircraft);
    layer.insert(aircraft);
    EXPECT_FALSE(layer.takeChanged());
    EXPECT_TRUE(layer.endBatch());
    EXPECT_TRUE(layer.takeChanged());
    EXPECT_FALSE(layer.takeChanged());
}

class GeosetFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString write(const QString &name, const QByteArray &text) { return writeFile(dir, name, text); }
    void SetUp() override
    {
        write("land.geojson", "{}");
        write("world.jpg", "jpeg");
    }
};

TEST_F(GeosetFiles, ReadsViewAndLayers)
{
    const QString path = write("ASIA.gst", "# the station's map\n"
                                           "name = Asia Map\n"
                                           "centre = 110.0 25.0\n"
                                           "scale = 60   # pixels a degree\n"
                                           "layer = raster world.jpg -180 90 180 -90\n"
                                           "layer = vector land.geojson fill=#d8d0b0 line=#807860\n"
                                           "layer = scene world.jpg\n"
                                           "layer = vector land.geojson fill=#d8d0b0 fill-opacity=0.25 line=none\n");
    Geoset g;
    QString error;
    ASSERT_TRUE(readGeoset(path, g, error)) << error.toStdString();
    EXPECT_EQ(g.name, "Asia Map");
    EXPECT_EQ(g.centreLongitude, 110.0);
    EXPECT_EQ(g.scale, 60.0);
    ASSERT_EQ(g.layers.size(), 4u);
    EXPECT_EQ(g.layers[0].kind, GeosetLayer::RASTER);
    EXPECT_TRUE(g.layers[0].hasBounds);
    EXPECT_EQ(g.layers[0].bounds, QRectF(QPointF(-180, 90), QPointF(180, -90)));
    EXPECT_EQ(g.layers[1].file, dir.filePath("land.geojson"));
    EXPECT_EQ(g.layers[1].fill, QColor("#d8d0b0"));
    // A scene without edges places itself; a tint keeps its colour at a
    // quarter of its opacity.
    EXPECT_EQ(g.layers[2].kind, GeosetLayer::SCENE);
    EXPECT_FALSE(g.layers[2].hasBounds);
    EXPECT_EQ(g.layers[3].fill.rgb(), QColor("#d8d0b0").rgb());
    EXPECT_EQ(g.layers[3].fill.alpha(), 64);
    EXPECT_EQ(g.layers[3].line.alpha(), 0);
}

TEST_F(GeosetFiles, ErrorsSayWhatAndWhere)
{
    const std::pair<const char *, const char *> cases[] = {
        {"centre = 110 25\nlayer = vector missing.geojson\n", "line 2: no file missing.geojson"},
        {"centre = 110 25\nzoom = 3\n", "line 2: unknown setting 'zoom'"},
        {"centre = 200 25\n", "line 1: centre needs"},
        {"centre = 110\n", "line 1: centre needs"},
        {"centre = 110 25\nlayer = raster world.jpg 10 5 0 0\n", "line 2: a raster layer needs"},
        {"centre = 110 25\nlayer = scene world.jpg 100 30 104\n", "line 2: a scene layer needs"},
        {"centre = 110 25\nlayer = vector land.geojson fill=#ffffff fill-opacity=1.5\n", "line 2: fill-opacity is"},
        {"centre = 110 25\nlayer = vector land.geojson fill-opacity=0.5\n", "line 2: fill-opacity needs a fill"},
        {"centre = 110 25\nlayer = vector land.geojson fill=olivish\n", "line 2: 'fill=olivish' is not a colour"},
        {"centre = 110 25\nlayer = vector land.geojson colour=red\n", "line 2: unknown layer option"},
        {"centre = 110 25\nlayer = hillshade land.geojson\n", "line 2: unknown layer kind"},
        {"centre = 110 25\nscale = -1\n", "line 2: scale needs"},
        {"just words\n", "line 1: expected"},
        {"name = empty\n", "no centre"},
    };
    for (const auto &[text, expected] : cases) {
        Geoset g;
        g.name = "kept";
        QString error;
        EXPECT_FALSE(readGeoset(write("bad.gst", text), g, error)) << text;
        EXPECT_TRUE(error.contains(expected)) << error.toStdString() << " / " << expected;
        EXPECT_EQ(g.name, "kept"); // a failed read leaves the caller's geoset alone
    }
    Geoset g;
    QString error;
    EXPECT_FALSE(readGeoset(dir.filePath("absent.gst"), g, error));
    EXPECT_TRUE(error.startsWith("cannot open"));
}

TEST(VectorData, QuantisedTopologyAndGeoJson)
{
    // A one-degree square near 110 E 20 N made of two shared arcs, as the
    // world atlas stores its shapes: quantised steps, scaled and moved.
    const QByteArray topology = R"({
      "type": "Topology",
      "transform": {"scale": [0.5, 0.5], "translate": [100, 20]},
      "objects": {
        "land": {"type": "GeometryCollection", "geometries": [
          {"type": "MultiPolygon", "arcs": [[[-2, -1]]]},
          {"type": "LineString", "arcs": [0]}
        ]}
      },
      "arcs": [[[0, 0], [2, 0], [0, 2]], [[2, 2], [-2, 0], [0, -2]]]
    })";
    VectorData data;
    QString error;
    ASSERT_TRUE(parseVectorData(topology, data, error)) << error.toStdString();
    EXPECT_EQ(data.shapes, 2);
    EXPECT_EQ(whole(data, true).boundingRect(), QRectF(100, 20, 1, 1));
    EXPECT_TRUE(whole(data, true).contains(QPointF(100.5, 20.5)));
    EXPECT_EQ(whole(data, false).elementCount(), 3); // (100,20) (101,20) (101,21)
    EXPECT_EQ(QPointF(whole(data, false).elementAt(2)), QPointF(101, 21));

    const QByteArray geojson = R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[110, 25], [111, 25.5]]}},
      {"type": "Feature", "geometry": {"type": "Point", "coordinates": [110, 25]}}
    ]})";
    ASSERT_TRUE(parseVectorData(geojson, data, error)) << error.toStdString();
    EXPECT_EQ(data.shapes, 1);
    const QByteArray polygon = R"({"type": "Polygon", "coordinates": [
      [[0, 0], [4, 0], [4, 4], [0, 4], [0, 0]], [[1, 1], [2, 1], [2, 2], [1, 2], [1, 1]]]})";
    VectorData lake;
    ASSERT_TRUE(parseVectorData(polygon, lake, error)) << error.toStdString();
    EXPECT_TRUE(whole(lake, true).contains(QPointF(3, 3)));
    EXPECT_FALSE(whole(lake, true).contains(QPointF(1.5, 1.5))); // the inner ring is a hole
    EXPECT_EQ(whole(data, false).boundingRect(), QRectF(QPointF(110, 25), QPointF(111, 25.5)));
}

TEST(VectorData, ViewsTakeOnlyWhatTheyShow)
{
    const QByteArray json = R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "geometry": {"type": "Polygon", "coordinates": [
        [[0, 0], [4, 0], [4, 4], [0, 4], [0, 0]], [[1, 1], [2, 1], [2, 2], [1, 2], [1, 1]]]}},
      {"type": "Feature", "geometry": {"type": "Polygon", "coordinates": [[[10, 10], [11, 10], [11, 11], [10, 10]]]}},
      {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[-5, 2], [5, 2]]}}
    ]})";
    VectorData data;
    QString error;
    ASSERT_TRUE(parseVectorData(json, data, error)) << error.toStdString();
    const QTransform doubled = QTransform::fromScale(2, 2);
    // A view over the left half: the square is cut at x = 3, the hole stays,
    // the far triangle is left out.
    const QPainterPath areas = data.visiblePath(QRectF(-1, -1, 4, 6), doubled, VectorData::AREAS);
    EXPECT_EQ(areas.boundingRect(), QRectF(0, 0, 6, 8));
    EXPECT_TRUE(areas.contains(QPointF(5, 5)));
    EXPECT_FALSE(areas.contains(QPointF(3, 3))); // the hole, doubled
    // Lines are taken whole when they cross the view, and never as areas.
    EXPECT_EQ(data.visiblePath(QRectF(-1, -1, 4, 6), doubled, VectorData::LINES).boundingRect(), QRectF(-10, 4, 20, 0));
    EXPECT_TRUE(data.visiblePath(QRectF(20, 20, 1, 1), doubled, VectorData::AREAS).isEmpty());
    EXPECT_EQ(data.visiblePath(QRectF(9, 9, 5, 5), QTransform(), VectorData::AREAS).boundingRect(),
              QRectF(10, 10, 1, 1));
}

TEST(VectorData, DamagedFilesAreRefused)
{
    const std::pair<const char *, const char *> cases[] = {
        {"{\"type\": \"Topology\", \"objects\": {\"a\": {\"type\": \"Polygon\", \"arcs\": [[7]]}}, \"arcs\": []}",
         "arc 7 does not exist"},
        {"{\"type\": \"Topology\", \"transform\": {\"scale\": [1]}, \"arcs\": []}", "scale and a translation"},
        {"{\"type\": \"Topology\", \"arcs\": [[[1]]]}", "two numbers"},
        {"not json at all", "not a JSON document"},
        {"[1, 2, 3]", "not a JSON document"},
        {"{\"type\": \"Sphere\"}", "neither TopoJSON nor GeoJSON"},
    };
    for (const auto &[json, expected] : cases) {
        VectorData data;
        data.shapes = 42;
        QString error;
        EXPECT_FALSE(parseVectorData(json, data, error)) << json;
        EXPECT_TRUE(error.contains(expected)) << error.toStdString();
        EXPECT_EQ(data.shapes, 42); // left as it was
    }
}

TEST(VectorData, KeysInAnyOrder)
{
    // The type after the coordinates, the objects before the arcs, the
    // transform last: the same square each time.
    const char *documents[] = {
        R"({"coordinates": [[[100, 20], [101, 20], [101, 21], [100, 21], [100, 20]]], "type": "Polygon"})",
        R"({"type": "FeatureCollection", "features": [{"properties": {"name": "a \"square\" \u00e9"},
            "geometry": {"coordinates": [[[100, 20], [101, 20], [101, 21], [100, 21], [100, 20]]],
            "type": "Polygon"}, "type": "Feature"}, {"type": "Feature", "geometry": null}]})",
        R"({"objects": {"land": {"arcs": [[0]], "type": "Polygon"}}, "type": "Topology",
            "arcs": [[[0, 0], [2, 0], [0, 2], [-2, 0], [0, -2]]],
            "transform": {"translate": [100, 20], "scale": [0.5, 0.5]}})",
    };
    for (const char *json : documents) {
        VectorData data;
        QString error;
        ASSERT_TRUE(parseVectorData(json, data, error)) << error.toStdString() << json;
        EXPECT_EQ(data.shapes, 1) << json;
        EXPECT_EQ(whole(data, true).boundingRect(), QRectF(100, 20, 1, 1)) << json;
    }
    // Points draw nothing and keep no positions.
    VectorData data;
    QString error;
    ASSERT_TRUE(parseVectorData(R"({"type": "GeometryCollection", "geometries": [
        {"coordinates": [[1, 2], [3, 4]], "type": "MultiPoint"},
        {"type": "LineString", "coordinates": [[5, 6], [7, 8]]}]})",
                                data, error))
        << error.toStdString();
    EXPECT_EQ(data.points.size(), 2u);
    EXPECT_EQ(whole(data, false).boundingRect(), QRectF(QPointF(5, 6), QPointF(7, 8)));
}

TEST(VectorData, ShapesOverTheAntimeridianAreCutThere)
{
    // An island from 179 E to 179 W (as Fiji's and Chukotka's rings step
    // from 179.9 to -179.9), a coast that goes once round the south pole as
    // Antarctica's does, and a line over the antimeridian.
    const QByteArray json = R"({"type": "GeometryCollection", "geometries": [
      {"type": "Polygon", "coordinates": [[[179, -17], [-179, -17], [-179, -16], [179, -16], [179, -17]]]},
      {"type": "Polygon", "coordinates": [[[-180, -70], [-90, -72], [0, -69], [90, -66], [180, -70]]]},
      {"type": "LineString", "coordinates": [[170, 60], [-170, 62]]}]})";
    VectorData data;
    QString error;
    ASSERT_TRUE(parseVectorData(json, data, error)) << error.toStdString();
    for (const VectorData::Piece &piece : data.pieces) {
        EXPECT_GE(piece.bounds.left(), -180.0);
        EXPECT_LE(piece.bounds.right(), 180.0);
    }
    const QPainterPath areas = whole(data, true);
    // The island is on both sides and nowhere between.
    EXPECT_TRUE(areas.contains(QPointF(179.5, -16.5)));
    EXPECT_TRUE(areas.contains(QPointF(-179.5, -16.5)));
    for (double longitude : {-170.0, -90.0, 0.0, 90.0, 170.0})
        EXPECT_FALSE(areas.contains(QPointF(longitude, -16.5))) << longitude;
    // Antarctica holds the pole at every longitude, and stops at its coast.
    for (double longitude : {-179.0, -90.0, 0.0, 45.0, 179.0}) {
        EXPECT_TRUE(areas.contains(QPointF(longitude, -85))) << longitude;
        EXPECT_FALSE(areas.contains(QPointF(longitude, -60))) << longitude;
    }
    // The island's outline has no edge along the antimeridian, nor
    // Antarctica's along the pole.
    const QPainterPath edges =
        data.visiblePath(QRectF(QPointF(-1000, -1000), QPointF(1000, 1000)), QTransform(), VectorData::EDGES);
    for (int i = 1; i < edges.elementCount(); ++i) {
        const QPainterPath::Element a = edges.elementAt(i - 1), b = edges.elementAt(i);
        const bool cut = (a.x == b.x && std::abs(a.x) == 180) || (a.y == b.y && b.y == -90);
        EXPECT_FALSE(b.isLineTo() && cut) << a.x << " " << a.y;
    }
    EXPECT_TRUE(edges.intersects(QRectF(QPointF(178, -18), QPointF(179.5, -16.8)))); // its southern coast
    // The line becomes two, each ending at the antimeridian.
    const QPainterPath lines = whole(data, false);
    EXPECT_EQ(lines.boundingRect(), QRectF(QPointF(-180, 60), QPointF(180, 62)));
    EXPECT_FALSE(lines.intersects(QRectF(QPointF(-100, 55), QPointF(100, 65))));
}

TEST(VectorData, NestingAndTruncationAreRefused)
{
    // clang-format off
    const QByteArray cases[] = {
        QByteArray(100000, '[') + QByteArray(100000, ']'),
        "{\"type\": \"Polygon\", \"coordinates\": " + QByteArray(200, '[') + QByteArray(200, ']') + "}",
        R"({"type": "Polygon", "coordinates": [[[1, 2], [3, 4], [5)",
        R"({"type": "Polygon", "coordinates": [[[1, 2], [3, 4]]]} trailing)",
        R"({"type": "Polygon", "coordinates": [[[1, 2], [[3, 4]]]]})",
        R"({"type": "Polygon", "coordinates": [[[1e999, 2], [3, 4], [5, 6]]]})",
        R"({"type": "Topology", "objects": {"a": {"type": "LineString", "arcs": [0.5]}}, "arcs": [[[0, 0], [1, 1]]]})",
        R"({"type": "LineString", "coordinates": [[1, 2], [3, 4]], "name": "open)",
    };
    for (const QByteArray &json : cases) {
        VectorData data;
        data.shapes = 42;
        QString error;
        EXPECT_FALSE(parseVectorData(json, data, error)) << json.left(80).toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(data.shapes, 42);
    }
}

// Files a geoset may name that are not map data: each reader refuses them
// at once, by name, whatever it reads.
class HostileFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    struct Reader {
        const char *name;
        std::function<bool(const QString &, QString &)> read;
        std::int64_t limit;
    };
    std::vector<Reader> readers {
        {"vector", [](const QString &path, QString &error) { VectorData d; return readVectorData(path, d, error); },
         mapfiles::VECTOR.limit},
        {"geoset", [](const QString &path, QString &error) { Geoset g; return readGeoset(path, g, error); },
         mapfiles::GEOSET.limit},
        {"raster", [](const QString &path, QString &error) { return checkMapFile(path, mapfiles::RASTER, error); },
         mapfiles::RASTER.limit},
    };
};

TEST_F(HostileFiles, OnlyRegularFilesWithinTheirLimit)
{
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const Reader &r : readers) {
        // A sparse file one byte over the limit costs no disk.
        const QString large = dir.filePath(QStringLiteral("large.%1").arg(r.name));
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(r.limit + 1));
        file.close();
        for (const auto &[path, says] : std::vector<std::pair<QString, QString>> {
                 {fifo, "is not a regular file"},
                 {"/dev/zero", "is not a regular file"},
                 {dir.path(), "is not a regular file"},
                 {large, "MB, the most a"},
                 {dir.filePath("absent"), "cannot open"}}) {
            QString error;
            EXPECT_FALSE(r.read(path, error)) << r.name << " " << path.toStdString();
            EXPECT_TRUE(error.contains(path) && error.contains(says)) << r.name << ": " << error.toStdString();
        }
    }
}

TEST_F(HostileFiles, AFileThatGrowsPastItsLimitIsCut)
{
    // A regular file may say it is small and go on (a file still being
    // written, a file of /proc): reading stops at the limit.
    const MapFileKind tiny {"test layer", 16};
    QString path = writeFile(dir, "small.txt", "0123456789");
    MapFile file;
    QString error;
    ASSERT_TRUE(file.open(path, tiny, error)) << error.toStdString();
    QFile grow(path);
    ASSERT_TRUE(grow.open(QIODevice::Append));
    grow.write(QByteArray(100, 'x'));
    grow.close();
    char buffer[256];
    std::int64_t total = 0, n = 0;
    while ((n = file.read(buffer, sizeof buffer, error)) > 0)
        total += n;
    EXPECT_EQ(n, -1);
    EXPECT_LE(total, 17);
    EXPECT_TRUE(error.contains("larger than")) << error.toStdString();
}

} // namespace
  // clang-format on
