// The map component's pure parts: the view, geodesic distances, overlay
// features and geosets.
#include "FeatureLayer.h"
#include "Geodesy.h"
#include "Geoset.h"
#include "Files.h"
#include "MapView.h"
#include "VectorData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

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
    view.setScale(0);
    EXPECT_EQ(view.scale(), MapView::MIN_SCALE);
    view.setCentre(190.0, 95.0);
    EXPECT_NEAR(view.centreLongitude(), -170.0, 1e-12);
    EXPECT_EQ(view.centreLatitude(), 85.0);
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
    const QString path = write("ASIA.gst",
                               "# the station's map\n"
                               "name = Asia Map\n"
                               "centre = 110.0 25.0\n"
                               "scale = 60   # pixels a degree\n"
                               "layer = raster world.jpg -180 90 180 -90\n"
                               "layer = vector land.geojson fill=#d8d0b0 line=#807860\n");
    Geoset g;
    QString error;
    ASSERT_TRUE(readGeoset(path, g, error)) << error.toStdString();
    EXPECT_EQ(g.name, "Asia Map");
    EXPECT_EQ(g.centreLongitude, 110.0);
    EXPECT_EQ(g.scale, 60.0);
    ASSERT_EQ(g.layers.size(), 2u);
    EXPECT_EQ(g.layers[0].kind, GeosetLayer::RASTER);
    EXPECT_EQ(g.layers[0].bounds, QRectF(QPointF(-180, 90), QPointF(180, -90)));
    EXPECT_EQ(g.layers[1].file, dir.filePath("land.geojson"));
    EXPECT_EQ(g.layers[1].fill, QColor("#d8d0b0"));
}

TEST_F(GeosetFiles, ErrorsSayWhatAndWhere)
{
    const std::pair<const char *, const char *> cases[] = {
        {"centre = 110 25\nlayer = vector missing.geojson\n", "line 2: no file missing.geojson"},
        {"centre = 110 25\nzoom = 3\n", "line 2: unknown setting 'zoom'"},
        {"centre = 200 25\n", "line 1: centre needs"},
        {"centre = 110\n", "line 1: centre needs"},
        {"centre = 110 25\nlayer = raster world.jpg 10 5 0 0\n", "line 2: a raster layer needs"},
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
    EXPECT_EQ(data.areas.boundingRect(), QRectF(100, 20, 1, 1));
    EXPECT_TRUE(data.areas.contains(QPointF(100.5, 20.5)));
    EXPECT_EQ(data.lines.elementCount(), 3); // (100,20) (101,20) (101,21)
    EXPECT_EQ(QPointF(data.lines.elementAt(2)), QPointF(101, 21));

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
    EXPECT_TRUE(lake.areas.contains(QPointF(3, 3)));
    EXPECT_FALSE(lake.areas.contains(QPointF(1.5, 1.5))); // the inner ring is a hole
    EXPECT_EQ(data.lines.boundingRect(), QRectF(QPointF(110, 25), QPointF(111, 25.5)));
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
    const QPainterPath areas = data.visiblePath(QRectF(-1, -1, 4, 6), doubled, true);
    EXPECT_EQ(areas.boundingRect(), QRectF(0, 0, 6, 8));
    EXPECT_TRUE(areas.contains(QPointF(5, 5)));
    EXPECT_FALSE(areas.contains(QPointF(3, 3))); // the hole, doubled
    // Lines are taken whole when they cross the view, and never as areas.
    EXPECT_EQ(data.visiblePath(QRectF(-1, -1, 4, 6), doubled, false).boundingRect(), QRectF(-10, 4, 20, 0));
    EXPECT_TRUE(data.visiblePath(QRectF(20, 20, 1, 1), doubled, true).isEmpty());
    EXPECT_EQ(data.visiblePath(QRectF(9, 9, 5, 5), QTransform(), true).boundingRect(), QRectF(10, 10, 1, 1));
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

} // namespace
