// A geoset read off the interface thread: the window stays live, shows how
// far the reading is, and ends with the same map an open at once gives;
// the map shown stays until the next one is whole.
#include "Files.h"
#include "terrova/MapWidget.h"

#include <QFile>
#include <QImage>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Opening : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString write(const QString &name, const QByteArray &text) { return writeFile(dir, name, text); }
    void SetUp() override
    {
        write("island.json", R"({"type": "Polygon", "coordinates": [[[110,25],[111,25],[111,26],[110,26],[110,25]]]})");
        write("places.csv", "# name,longitude,latitude\nHarbour,110.5,25.5\n");
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        red.save(dir.filePath("west.bmp"));
        write("test.gst", "name = Test\ncentre = 110.5 25.5\nscale = 200\n"
                          "layer = raster west.bmp 108 26 109 25\n"
                          "layer = vector island.json fill=#00ff00 line=#000000\n"
                          "layer = places places.csv\n");
        write("bad.json", "{ not json");
        // A good layer, then one that cannot be read.
        write("half.gst", "name = Half\ncentre = 110.5 25.5\nscale = 200\n"
                          "layer = vector island.json fill=#00ff00\nlayer = vector bad.json\n");
    }
    static void show(MapWidget &map)
    {
        map.resize(800, 600);
        map.show();
    }
    static QColor pixelAt(MapWidget &map, double lon, double lat)
    {
        return map.grab().toImage().pixelColor(map.mapToScreen(lon, lat).toPoint());
    }
};

TEST_F(Opening, EndsWithTheMapThatAnOpenAtOnceGives)
{
    MapWidget now, later;
    show(now);
    show(later);
    QString error;
    ASSERT_TRUE(now.openGeoset(dir.filePath("test.gst"), error)) << error.toStdString();

    QSignalSpy opened(&later, &MapWidget::geosetOpened);
    later.beginOpenGeoset(dir.filePath("test.gst"));
    EXPECT_TRUE(later.isOpening());
    auto *progress = later.findChild<QProgressBar *>();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->text().contains("test.gst")) << progress->text().toStdString();
    ASSERT_TRUE(opened.wait(60000));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0][0].toBool());
    EXPECT_FALSE(later.isOpening());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(later.geoset().name, "Test");
    EXPECT_EQ(later.accessibleName(), "Test");
    EXPECT_EQ(later.grab().toImage(), now.grab().toImage());
}

TEST_F(Opening, TheMapShownStaysUntilTheNextIsWhole)
{
    MapWidget map;
    show(map);
    QString error;
    ASSERT_TRUE(map.openGeoset(dir.filePath("test.gst"), error)) << error.toStdString();
    const QImage before = map.grab().toImage();

    QSignalSpy opened(&map, &MapWidget::geosetOpened);
    map.beginOpenGeoset(dir.filePath("half.gst"));
    EXPECT_EQ(map.geoset().name, "Test");
    ASSERT_TRUE(opened.wait(60000));
    EXPECT_FALSE(opened[0][0].toBool());
    EXPECT_TRUE(opened[0][1].toString().contains("bad.json")) << opened[0][1].toString().toStdString();
    EXPECT_EQ(map.geoset().name, "Test");
    EXPECT_EQ(map.grab().toImage(), before);

    // An opening given up for another tells nothing, and nothing of it shows.
    write("other.gst", "name = Other\ncentre = 110.5 25.5\nscale = 200\nlayer = vector island.json fill=#0000ff\n");
    opened.clear();
    map.beginOpenGeoset(dir.filePath("other.gst"));
    map.beginOpenGeoset(dir.filePath("test.gst"));
    ASSERT_TRUE(opened.wait(60000));
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0][0].toBool());
    EXPECT_EQ(map.geoset().name, "Test");
    EXPECT_EQ(map.grab().toImage(), before);
}

// The first map shows its layers as they are read; when a later layer
// fails, what was shown of it goes again.
TEST_F(Opening, AFirstMapThatFailsLeavesNothingShown)
{
    MapWidget map;
    show(map);
    const QImage empty = map.grab().toImage();
    QSignalSpy opened(&map, &MapWidget::geosetOpened);
    map.beginOpenGeoset(dir.filePath("half.gst"));
    ASSERT_TRUE(opened.wait(60000));
    EXPECT_FALSE(opened[0][0].toBool());
    EXPECT_FALSE(map.hasGeoset());
    EXPECT_NE(pixelAt(map, 110.2, 25.2), QColor(0, 255, 0));
    EXPECT_EQ(map.grab().toImage(), empty);
}

} // namespace
