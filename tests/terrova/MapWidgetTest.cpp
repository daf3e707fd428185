// The map widget on the offscreen platform, driven with real mouse events.
#include "Files.h"
#include "MapWidget.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Map : public ::testing::Test {
protected:
    QTemporaryDir dir;
    MapWidget map;

    QString write(const QString &name, const QByteArray &text) { return writeFile(dir, name, text); }
    void SetUp() override
    {
        // An island one degree square at 110-111 E, 25-26 N, a town on it,
        // and a tiny red picture of the area to the west (a raster layer).
        write("island.json", R"({"type": "Polygon", "coordinates": [[[110,25],[111,25],[111,26],[110,26],[110,25]]]})");
        write("places.csv", "# name,longitude,latitude\nHarbour,110.5,25.5\n");
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        red.save(dir.filePath("west.png"));
        write("test.gst", "name = Test\ncentre = 110.5 25.5\nscale = 200\n"
                          "layer = raster west.png 108 26 109 25\n"
                          "layer = vector island.json fill=#00ff00 line=#000000\n"
                          "layer = places places.csv\n");
        map.resize(800, 600);
        map.show();
        QString error;
        ASSERT_TRUE(map.openGeoset(dir.filePath("test.gst"), error)) << error.toStdString();
    }
    QColor pixelAt(double lon, double lat)
    {
        const QPointF p = map.mapToScreen(lon, lat);
        return map.grab().toImage().pixelColor(p.toPoint());
    }
};

TEST_F(Map, DrawsItsLayersWhereTheyAre)
{
    EXPECT_EQ(pixelAt(110.2, 25.2), QColor(0, 255, 0)); // on the island
    EXPECT_NE(pixelAt(109.8, 25.2), QColor(0, 255, 0)); // the sea west of it
    // A raster layer waits for the map engine's raster handler: nothing yet.
    EXPECT_NE(pixelAt(108.5, 25.5), QColor(255, 0, 0));

    FeatureLayer *animation = map.addOverlayLayer("AnimationLayer");
    MapFeature home;
    home.symbol = 61;
    home.colour = QColor(255, 0, 255);
    home.a = QPointF(110.8, 25.8);
    animation->insert(home);
    map.refreshOverlays();
    EXPECT_EQ(pixelAt(110.8, 25.8), QColor(255, 0, 255));
}

TEST_F(Map, AFailedOpenKeepsTheMap)
{
    write("broken.gst", "centre = 110 25\nlayer = vector nowhere.json\n");
    QString error;
    EXPECT_FALSE(map.openGeoset(dir.filePath("broken.gst"), error));
    EXPECT_TRUE(error.contains("nowhere.json"));
    EXPECT_EQ(map.geoset().name, "Test");
    EXPECT_EQ(pixelAt(110.2, 25.2), QColor(0, 255, 0));
    write("bad.json", "{ not json");
    write("badjson.gst", "centre = 110 25\nlayer = vector bad.json\n");
    EXPECT_FALSE(map.openGeoset(dir.filePath("badjson.gst"), error));
    EXPECT_EQ(map.geoset().name, "Test");
}

TEST_F(Map, CustomToolsReportMapCoordinates)
{
    QSignalSpy used(&map, &MapWidget::toolUsed);
    map.defineTool(990, MapWidget::KIND_POINT);
    map.setActiveTool(990);
    const QPoint click(300, 200);
    QTest::mouseClick(&map, Qt::LeftButton, {}, click);
    ASSERT_EQ(used.count(), 1);
    const QPointF expected = map.screenToMap(click);
    EXPECT_EQ(used[0][0].toInt(), 990);
    EXPECT_NEAR(used[0][1].toDouble(), expected.x(), 1e-9);
    EXPECT_NEAR(used[0][2].toDouble(), expected.y(), 1e-9);

    // The ruler measures on the ellipsoid between press and release.
    map.setActiveTool(MapWidget::TOOL_RULER);
    QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseMove(&map, QPoint(400, 300));
    QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(700, 300));
    ASSERT_EQ(used.count(), 2);
    const QPointF a = map.screenToMap(QPoint(100, 300)), b = map.screenToMap(QPoint(700, 300));
    EXPECT_NEAR(used[1][5].toDouble(), MapWidget::mapDistance(a.x(), a.y(), b.x(), b.y()), 1e-6);
    EXPECT_GT(used[1][5].toDouble(), 250000.0); // three degrees of longitude at 25 N
    EXPECT_LT(used[1][5].toDouble(), 350000.0);

    QSignalSpy points(&map, &MapWidget::polylinePoint);
    map.defineTool(997, MapWidget::KIND_POLYLINE);
    map.setActiveTool(997);
    for (int x : {100, 200, 300})
        QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(x, 100));
    ASSERT_EQ(points.count(), 3);
    EXPECT_EQ(points[2][3].toInt(), 3);

    // A right-button release goes back to panning.
    QTest::mouseClick(&map, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(map.activeTool(), MapWidget::TOOL_PAN);
}

TEST_F(Map, PanAndWheelZoom)
{
    map.setActiveTool(MapWidget::TOOL_PAN);
    const QPointF before = map.screenToMap(QPointF(400, 300));
    QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(&map, QPoint(500, 300));
    QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(500, 300));
    // The point that was under the cursor moved with it.
    const QPointF after = map.screenToMap(QPointF(500, 300));
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);

    const QPointF cursor(600, 150);
    const QPointF anchor = map.screenToMap(cursor);
    const double scale = map.view().scale();
    QWheelEvent wheel(cursor, map.mapToGlobal(cursor), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&map, &wheel);
    EXPECT_NEAR(map.view().scale(), scale * 1.25, 1e-9);
    const QPointF still = map.screenToMap(cursor);
    EXPECT_NEAR(still.x(), anchor.x(), 1e-7);
    EXPECT_NEAR(still.y(), anchor.y(), 1e-7);
}

TEST(DefaultMap, OpensWithRealGeography)
{
    MapWidget map;
    map.resize(800, 600);
    QString error;
    ASSERT_TRUE(map.openGeoset(QStringLiteral(CORVANE_DATA "/Asia Map/ASIA.gst"), error)) << error.toStdString();
    EXPECT_EQ(map.geoset().name, "Asia Map");
    EXPECT_EQ(map.geoset().layers.size(), 4u);
    // How many pixels of a 15 x 15 patch about a place have a colour; place
    // names may cover a few of them.
    auto share = [&](double lon, double lat, QColor colour) {
        map.setCentre(lon, lat);
        const QImage shot = map.grab().toImage();
        const QPoint at = map.mapToScreen(lon, lat).toPoint();
        int n = 0;
        for (int y = -7; y <= 7; ++y)
            for (int x = -7; x <= 7; ++x)
                n += shot.pixelColor(at + QPoint(x, y)) == colour;
        return n;
    };
    const QColor land(0x4e, 0x5b, 0x3c), sea(0x1e, 0x3a, 0x5a);
    EXPECT_GT(share(110.5, 25.9, land), 150); // north of Guilin, inland
    EXPECT_GT(share(113.0, 20.6, sea), 150);  // the Gulf off Leizhou, at sea
    EXPECT_EQ(share(113.0, 20.6, land), 0);
}

} // namespace
