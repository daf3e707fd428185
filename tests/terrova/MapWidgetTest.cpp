// The map widget on the offscreen platform, driven with real mouse events.
#include "Files.h"
#include "Tools.h"
#include "GridRecords.h"
#include "terrova/MapWidget.h"
#include "terrova/RasterLayer.h"

#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <vector>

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
        red.save(dir.filePath("west.bmp"));
        write("test.gst", "name = Test\ncentre = 110.5 25.5\nscale = 200\n"
                          "layer = raster west.bmp 108 26 109 25\n"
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
    // The raster layer, drawn through the image handler, and the sea beyond.
    EXPECT_EQ(pixelAt(108.5, 25.5), QColor(255, 0, 0));
    EXPECT_NE(pixelAt(109.2, 25.5), QColor(255, 0, 0));

    FeatureLayer *animation = map.addOverlayLayer("AnimationLayer");
    MapFeature home;
    home.symbol = 61;
    home.colour = QColor(255, 0, 255);
    home.a = QPointF(110.8, 25.8);
    animation->insert(home);
    map.refreshOverlays();
    EXPECT_EQ(pixelAt(110.8, 25.8), QColor(255, 0, 255));
}

// A moving aircraft repaints where it was and where it is, not the map.
TEST_F(Map, AMovingOverlayRepaintsOnlyWhereItWasAndIs)
{
    struct Regions : QObject {
        QRegion last;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                last = static_cast<QPaintEvent *>(e)->region();
            return false;
        }
    } painted;
    map.installEventFilter(&painted);
    FeatureLayer *animation = map.addOverlayLayer("AnimationLayer");
    MapFeature aircraft;
    aircraft.symbol = 53;
    aircraft.colour = QColor(0, 255, 0);
    aircraft.a = map.screenToMap(QPointF(200, 200));
    int id = animation->insert(aircraft).id;
    map.refreshOverlays();
    QTest::qWait(50);

    struct Step {
        QPointF to;     // the aircraft's next pixel
        bool trackLine; // a track segment from the old place to the new
    } steps[] = {{{260, 230}, false}, {{330, 250}, true}, {{700, 500}, false}};
    QPointF from(200, 200);
    for (const Step &step : steps) {
        painted.last = QRegion();
        animation->remove(id);
        aircraft.a = map.screenToMap(step.to);
        id = animation->insert(aircraft).id;
        if (step.trackLine) {
            MapFeature segment;
            segment.kind = MapFeature::LINE;
            segment.colour = QColor(255, 0, 0);
            segment.a = map.screenToMap(from);
            segment.b = map.screenToMap(step.to);
            animation->insert(segment);
        }
        map.refreshOverlays();
        QTest::qWait(50);
        auto covers = [&](const QRect &r) { return (QRegion(r) - painted.last).isEmpty(); };
        const QRect sprite(-20, -20, 40, 40);
        EXPECT_TRUE(covers(sprite.translated(from.toPoint()))) << step.to.x();
        EXPECT_TRUE(covers(sprite.translated(step.to.toPoint()))) << step.to.x();
        if (step.trackLine)
            EXPECT_TRUE(covers(QRectF(from, step.to).normalized().toAlignedRect()));
        EXPECT_FALSE(covers(map.rect())) << "the whole map was painted again";
        const QColor at = map.grab().toImage().pixelColor(step.to.toPoint());
        EXPECT_TRUE(at.green() > 200 && at.red() < 80 && at.blue() < 80) << at.name().toStdString();
        from = step.to;
    }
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
    EXPECT_EQ(map.accessibleName(), "Test"); // what a screen reader calls it stays with what it shows
}

TEST_F(Map, HostileLayerFilesKeepTheMap)
{
    // A layer naming a FIFO once hung the start for ever, a device grew
    // memory until the program aborted. Each is refused by name, at once.
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const char *kind : {"vector", "places", "raster", "scene", "grid"}) {
        for (const QString &file : {fifo, QStringLiteral("/dev/zero")}) {
            const QString bounds = QLatin1String(kind) == QLatin1String("raster") ? " -180 90 180 -90" : "";
            write("hostile.gst",
                  QString("name = Hostile\ncentre = 110 25\nlayer = %1 %2%3\n").arg(kind, file, bounds).toUtf8());
            QString error;
            EXPECT_FALSE(map.openGeoset(dir.filePath("hostile.gst"), error)) << kind;
            EXPECT_TRUE(error.contains(file) && error.contains("not a regular file")) << error.toStdString();
            EXPECT_EQ(map.geoset().name, "Test");
        }
    }
    EXPECT_EQ(pixelAt(110.2, 25.2), QColor(0, 255, 0));
}

TEST_F(Map, LargerPlacesWinTheRoomAndNamesGiveWayToMarkers)
{
    // A village listed first and a city just east of it, too close for
    // both names: the city's is shown. A file without populations still
    // loads, in its own order.
    const QPointF harbour = map.mapToScreen(110.5, 25.5);
    const QPointF city = map.screenToMap(harbour + QPointF(20, 0));
    const QByteArray places = QString("# name,longitude,latitude,population\nHamlet,110.5,25.5,1200\n"
                                      "Portcity,%1,%2,2500000\n")
                                  .arg(city.x(), 0, 'f', 9)
                                  .arg(city.y(), 0, 'f', 9)
                                  .toLatin1();
    write("places.csv", places);
    QString error;
    ASSERT_TRUE(map.openGeoset(dir.filePath("test.gst"), error)) << error.toStdString();
    const QColor dot(0xF0, 0xE0, 0xA0);
    EXPECT_EQ(pixelAt(city.x(), city.y()), dot);
    EXPECT_NE(pixelAt(110.5, 25.5), dot);
    std::vector<MapWidget::Place> read;
    ASSERT_TRUE(MapWidget::readPlaces(dir.filePath("places.csv"), read, error));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "Portcity");
    EXPECT_EQ(read[0].population, 2500000);
    write("old.csv", "Hamlet,110.5,25.5\nPortcity,110.6,25.5\n");
    ASSERT_TRUE(MapWidget::readPlaces(dir.filePath("old.csv"), read, error)) << error.toStdString();
    EXPECT_EQ(read[0].name, "Hamlet");
    for (const char *bad : {"Town,110,25,many\n", "Town,110,25,-5\n", "Town,110,25,1,2\n", "Town,200,25,1\n"}) {
        write("bad.csv", bad);
        EXPECT_FALSE(MapWidget::readPlaces(dir.filePath("bad.csv"), read, error)) << bad;
        EXPECT_TRUE(error.contains("line 1")) << error.toStdString();
    }

    // The aircraft over the city: its name and dot give way, and come back
    // when it has flown on.
    FeatureLayer *animation = map.addOverlayLayer("AnimationLayer");
    MapFeature aircraft;
    aircraft.symbol = 53;
    aircraft.colour = QColor(0, 255, 0);
    aircraft.a = map.screenToMap(map.mapToScreen(city.x(), city.y()) + QPointF(30, 0));
    const int id = animation->insert(aircraft).id;
    map.refreshOverlays();
    const QPointF name = map.mapToScreen(city.x(), city.y()) + QPointF(30, 0);
    auto nameShows = [&] {
        // Some pixel of the name's text colour near where it is written.
        const QImage shot = map.grab().toImage();
        for (int y = -12; y <= 0; ++y)
            for (int x = -25; x <= 25; ++x)
                if (shot.pixelColor(name.toPoint() + QPoint(x, y)) == QColor(0xF0, 0xF0, 0xE0))
                    return true;
        return false;
    };
    EXPECT_FALSE(nameShows());
    EXPECT_NE(pixelAt(city.x(), city.y()), dot);
    animation->remove(id);
    map.refreshOverlays();
    EXPECT_TRUE(nameShows());
    EXPECT_EQ(pixelAt(city.x(), city.y()), dot);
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

    QSignalSpy points(&map, &MapWidget::polylineChanged);
    map.defineTool(997, MapWidget::KIND_POLYLINE);
    map.setActiveTool(997);
    for (int x : {100, 200, 300})
        QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(x, 100));
    ASSERT_EQ(points.count(), 3);
    const auto line = points[2][1].value<QList<QPointF>>();
    ASSERT_EQ(line.size(), 3); // every point so far, the last one last
    EXPECT_EQ(line.last(), map.screenToMap(QPoint(300, 100)));
    // A double click ends it; the next click starts another.
    QTest::mouseDClick(&map, Qt::LeftButton, {}, QPoint(300, 100));
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(400, 100));
    EXPECT_EQ(points.last()[1].value<QList<QPointF>>().size(), 1);

    // A right-button release goes back to panning.
    QTest::mouseClick(&map, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(map.activeTool(), MapWidget::TOOL_PAN);
}

TEST_F(Map, TheRulerMeasuresBetweenTwoClicksAndDrawsItsLine)
{
    FeatureLayer *insertion = map.addOverlayLayer("Insertion");
    map.setInsertionLayer(insertion);
    QSignalSpy used(&map, &MapWidget::toolUsed);
    map.setActiveTool(MapWidget::TOOL_RULER);
    const QPoint from(100, 300), to(700, 300);
    QTest::mouseClick(&map, Qt::LeftButton, {}, from);
    EXPECT_EQ(used.count(), 0); // the first click only begins it
    QTest::mouseClick(&map, Qt::LeftButton, {}, to);
    ASSERT_EQ(used.count(), 1);
    const QPointF a = map.screenToMap(from), b = map.screenToMap(to);
    EXPECT_NEAR(used[0][5].toDouble(), MapWidget::mapDistance(a.x(), a.y(), b.x(), b.y()), 1e-6);
    EXPECT_GT(used[0][5].toDouble(), 250000.0);
    ASSERT_EQ(insertion->count(), 1);
    const MapFeature &line = insertion->features()[0];
    EXPECT_EQ(line.kind, MapFeature::LINE);
    EXPECT_EQ(line.a, a);
    EXPECT_EQ(line.b, b);
    // The next two clicks measure afresh; another tool forgets a first click.
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(100, 100));
    map.setActiveTool(MapWidget::TOOL_RULER);
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(400, 100));
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(400, 400));
    ASSERT_EQ(used.count(), 2);
    const QPointF c = map.screenToMap(QPoint(400, 100)), d = map.screenToMap(QPoint(400, 400));
    EXPECT_NEAR(used[1][5].toDouble(), MapWidget::mapDistance(c.x(), c.y(), d.x(), d.y()), 1e-6);
    EXPECT_EQ(insertion->count(), 2);
}

TEST_F(Map, ADoubleClickEndsAPolylineWithoutItsLastPointTwice)
{
    QSignalSpy points(&map, &MapWidget::polylineChanged);
    map.defineTool(997, MapWidget::KIND_POLYLINE);
    map.setActiveTool(997);
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(200, 150));
    // A double click as the window system delivers it: press, release, the
    // double click in place of the second press, release.
    const QPointF at(300, 120);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, map.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&map, &e);
    }
    ASSERT_EQ(points.count(), 3);
    EXPECT_EQ(points.last()[1].value<QList<QPointF>>().size(), 3);
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(400, 100));
    ASSERT_EQ(points.count(), 4);
    EXPECT_EQ(points.last()[1].value<QList<QPointF>>().size(), 1); // a new one
}

TEST_F(Map, LabelsAtASurveysLineEndsReadApart)
{
    // Waypoints stacked as a survey's line ends are, a few pixels apart
    // over the sea west of the island.
    FeatureLayer *route = map.addOverlayLayer("AnimationLayer");
    const QPointF end = map.mapToScreen(109.6, 25.5);
    auto waypoints = [&](int count, int spacing) {
        route->clear();
        for (int n = 1; n <= count; ++n) {
            MapFeature w;
            w.symbol = 60;
            w.colour = QColor(0xFF, 0x00, 0xFF);
            w.label = QString("WP:%1 Alti:200").arg(n);
            w.a = map.screenToMap(end + QPointF(0, (n - 1) * spacing));
            route->insert(w);
        }
        map.refreshOverlays();
    };
    // Pixels of a label's pale ground over the sea.
    auto labelPixels = [&] {
        const QImage shot = map.grab().toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                n += c.red() > 200 && c.green() > 200 && c.blue() > 180;
            }
        return n;
    };
    waypoints(1, 0);
    const int one = labelPixels();
    ASSERT_GT(one, 500);
    // Two points six pixels apart: both labels read, neither over the other.
    waypoints(2, 6);
    EXPECT_GT(labelPixels(), one * 19 / 10);
    // Far apart, each label stands at the right of its point.
    waypoints(4, 40);
    for (const QRect &box : map.labelBoxes()) {
        EXPECT_GT(box.left(), int(end.x()));
        EXPECT_FALSE(box.isNull());
    }
    // Eight close ones: those shown never overlap, and most show.
    waypoints(8, 6);
    const std::vector<QRect> boxes = map.labelBoxes();
    ASSERT_EQ(boxes.size(), 8u);
    int shown = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        shown += !boxes[i].isNull();
        for (std::size_t k = i + 1; k < boxes.size(); ++k)
            EXPECT_FALSE(!boxes[i].isNull() && boxes[i].intersects(boxes[k])) << i << " " << k;
    }
    EXPECT_GE(shown, 6);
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

TEST_F(Map, NamesKeepClearOfEachOtherInTheWidgetsFont)
{
    // A second place 100 pixels east of the first: room for both names in
    // the usual font, none for the second once the font is large.
    const QPointF harbour = map.mapToScreen(110.5, 25.5);
    const QPointF quay = map.screenToMap(harbour + QPointF(100, 0));
    write("places.csv",
          QString("Harbour,110.5,25.5\nQuay,%1,%2\n").arg(quay.x(), 0, 'f', 9).arg(quay.y(), 0, 'f', 9).toLatin1());
    QString error;
    ASSERT_TRUE(map.openGeoset(dir.filePath("test.gst"), error)) << error.toStdString();
    const QColor dot(0xF0, 0xE0, 0xA0);
    EXPECT_EQ(pixelAt(quay.x(), quay.y()), dot);
    QFont large = map.font();
    large.setPixelSize(40);
    map.setFont(large);
    EXPECT_NE(pixelAt(quay.x(), quay.y()), dot);
    EXPECT_EQ(pixelAt(110.5, 25.5), dot);
}

TEST_F(Map, GridLayersDrawThroughTheEngine)
{
    // A 30-arc-second style tile of 0.1 degree cells over 109-111 E,
    // 25-26 N: 1500 m in the west half, 4000 m in the east half, and no
    // data in its north-east corner. Big-endian 16-bit, header beside it.
    QByteArray cells;
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 20; ++column) {
            const qint16 v = row < 5 && column >= 15 ? -9999 : column < 10 ? 1500 : 4000;
            cells.append(char(quint16(v) >> 8)).append(char(quint16(v) & 0xFF));
        }
    write("E109N26.DEM", cells);
    write("E109N26.HDR", "BYTEORDER M\nLAYOUT BIL\nNROWS 10\nNCOLS 20\nNBANDS 1\nNBITS 16\nBANDROWBYTES 40\n"
                         "TOTALROWBYTES 40\nBANDGAPBYTES 0\nNODATA -9999\nULXMAP 109.05\nULYMAP 25.95\n"
                         "XDIM 0.1\nYDIM 0.1\n");
    write("grid.gst", "name = Grid\ncentre = 110 25.5\nscale = 200\nlayer = grid E109N26.DEM\n");
    QString error;
    ASSERT_TRUE(map.openGeoset(dir.filePath("grid.gst"), error)) << error.toStdString();
    // The handler's own ramp: 1500 m and 4000 m are two of its inflections.
    EXPECT_EQ(pixelAt(109.5, 25.5), QColor(140, 92, 72));
    EXPECT_EQ(pixelAt(110.3, 25.2), QColor(128, 128, 64));
    EXPECT_EQ(pixelAt(110.9, 25.9), pixelAt(111.5, 25.5)); // no data: the sea shows through

    // Grids no handler reads, or not there at all, are refused by name.
    write("noise.DEM", QByteArray(100, '\x55'));
    for (const char *file : {"noise.DEM", "nowhere.dt1"}) {
        write("bad.gst", QByteArray("centre = 110 25\nlayer = grid ") + file + "\n");
        EXPECT_FALSE(map.openGeoset(dir.filePath("bad.gst"), error)) << file;
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
        EXPECT_EQ(map.geoset().name, "Grid");
    }
}

// The lines a raster handler delivers, in each of its pixel kinds, drawn
// where the raster lies: 4 x 2 pixels over 100-104 E, 20-22 N.
class TestRaster : public RasterLayer {
public:
    TestRaster(std::uint32_t kind, std::vector<std::vector<std::uint8_t>> rows, std::vector<std::uint8_t> palette,
               std::int16_t bitOffset)
        : rows_(std::move(rows)), paletteEntries_(std::move(palette)), bitOffset_(bitOffset)
    {
        record_.width = 4;
        record_.height = 2;
        record_.pixelKind = kind;
        record_.state = this;
        paletteRecord_ = {PALETTE_MAGIC, std::uint32_t(paletteEntries_.size() / 3), paletteEntries_.data()};
        record_.palette = paletteEntries_.empty() ? nullptr : &paletteRecord_;
        record_.rh.RH_StartDraw = [](RasterRecord *r, const GridRect *, const GridRect *span, double,
                                     std::int32_t *width) {
            self(r)->spans.push_back(*span);
            *width = span->right - span->left;
            return 1;
        };
        // A line begins at the draw's left column, as a handler's does.
        record_.rh.RH_GetLine = [](RasterRecord *r, int row, std::uint8_t **line, std::int16_t *offset) {
            TestRaster *t = self(r);
            const int left = t->spans.back().left;
            const int bytes = r->pixelKind == PIXELS_RGB ? 3 * left : r->pixelKind == PIXELS_BITS ? 0 : left;
            *line = t->rows_[std::size_t(row)].data() + bytes;
            *offset = std::int16_t(t->bitOffset_ + (r->pixelKind == PIXELS_BITS ? left : 0));
            return 1;
        };
        record_.rh.RH_EndDraw = [](RasterRecord *) { return 1; };
        raster_ = &record_;
        bounds_ = QRectF(QPointF(100, 20), QPointF(104, 22));
    }
    bool open(const QString &, QString &) override { return true; }
    std::vector<GridRect> spans;

private:
    static TestRaster *self(RasterRecord *r) { return static_cast<TestRaster *>(r->state); }
    RasterRecord record_ {};
    PaletteRecord paletteRecord_ {};
    std::vector<std::vector<std::uint8_t>> rows_;
    std::vector<std::uint8_t> paletteEntries_;
    std::int16_t bitOffset_;
};

TEST(RasterLayerLines, EveryPixelKindLandsInItsCell)
{
    const std::vector<std::uint8_t> palette {10, 20, 30, 200, 100, 0, 0, 0, 255, 1, 2, 3};
    struct Case {
        const char *name;
        TestRaster raster;
        QRgb north[4], south[4];
        // clang-format off
    } cases[] = {
        {"rgb",
         {PIXELS_RGB, {{255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}}, {}, 0},
         {0xFF0000, 0x00FF00, 0x0000FF, 0x090909},
         {0x010101, 0x020202, 0x030303, 0x040404}},
        {"palette", {PIXELS_PALETTE, {{0, 1, 2, 3}, {3, 2, 1, 7}}, palette, 0},
         {0x0A141E, 0xC86400, 0x0000FF, 0x010203},
         {0x010203, 0x0000FF, 0xC86400, 0x000000}}, // 7 is past the palette
        {"grey without a palette", {PIXELS_GREY, {{0, 50, 100, 255}, {1, 2, 3, 4}}, {}, 0},
         {0x000000, 0x323232, 0x646464, 0xFFFFFF},
         {0x010101, 0x020202, 0x030303, 0x040404}},
        // Bits from the third of the byte on: 1011 and 0100.
        {"bits", {PIXELS_BITS, {{0b00101100}, {0b00010000}}, {0, 0, 0, 255, 255, 255}, 2},
         {0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF},
         {0x000000, 0xFFFFFF, 0x000000, 0x000000}},
    };
    // clang-format on
    for (Case &c : cases) {
        QImage shot(400, 200, QImage::Format_ARGB32);
        shot.fill(Qt::transparent);
        QPainter p(&shot);
        // 100 pixels a degree, north up.
        const QTransform toScreen(100, 0, 0, -100, -100 * 100, 100 * 22);
        c.raster.draw(p, toScreen, QRectF(QPointF(99, 19), QPointF(105, 23)), 400, 200);
        p.end();
        // A cell's centre is its colour, give or take the rounding of the
        // smoothing between cells.
        auto near = [](QRgb shown, QRgb cell) {
            return qAlpha(shown) == 255 && std::abs(qRed(shown) - qRed(cell)) <= 3 &&
                   std::abs(qGreen(shown) - qGreen(cell)) <= 3 && std::abs(qBlue(shown) - qBlue(cell)) <= 3;
        };
        for (int x = 0; x < 4; ++x) {
            EXPECT_TRUE(near(shot.pixel(50 + 100 * x, 50), c.north[x])) << c.name << " north " << x;
            EXPECT_TRUE(near(shot.pixel(50 + 100 * x, 150), c.south[x])) << c.name << " south " << x;
        }
    }

    // The lines are read once for a view and the pans about it: only a
    // view beyond the picture kept, or another scale, reads them again.
    TestRaster &rgb = cases[0].raster;
    rgb.spans.clear();
    auto drawAt = [&](double west, double scale) {
        QImage shot(200, 200, QImage::Format_ARGB32);
        shot.fill(Qt::transparent);
        QPainter p(&shot);
        const QTransform toScreen(scale, 0, 0, -scale, -scale * west, scale * 22);
        rgb.draw(p, toScreen, toScreen.inverted().mapRect(QRectF(0, 0, 200, 200)), 200, 200);
        p.end();
        return shot;
    };
    drawAt(102.2, 120); // 102.2 to 103.9 E
    ASSERT_EQ(rgb.spans.size(), 1u);
    EXPECT_GT(rgb.spans[0].left, 0); // the west of the raster is not read
    EXPECT_EQ(rgb.spans[0].right, 4);
    drawAt(102.2, 120);
    const QImage panned = drawAt(102.0, 120);
    EXPECT_EQ(rgb.spans.size(), 1u);
    auto near = [](QRgb shown, QRgb cell) {
        return std::abs(qRed(shown) - qRed(cell)) <= 3 && std::abs(qGreen(shown) - qGreen(cell)) <= 3 &&
               std::abs(qBlue(shown) - qBlue(cell)) <= 3;
    };
    EXPECT_TRUE(near(panned.pixel(180, 60), 0x090909)); // the north-east cell's centre, 103.5 E 21.5 N
    const QImage west = drawAt(100.0, 120);
    ASSERT_EQ(rgb.spans.size(), 2u);
    EXPECT_EQ(rgb.spans[1].left, 0);
    EXPECT_TRUE(near(west.pixel(60, 60), 0xFF0000)); // the north-west cell's centre
    drawAt(100.0, 60);
    EXPECT_EQ(rgb.spans.size(), 3u);
}

// The default map's geoset in a folder of its own, beside links to the
// map's files, less the layers whose lines contain any of `drop`.
QString defaultMapCopy(const QTemporaryDir &dir, const QStringList &drop)
{
    const QDir data(QStringLiteral(CORVANE_DATA "/Asia Map"));
    for (const QString &name : data.entryList(QDir::Files))
        QFile::link(data.filePath(name), dir.filePath(name));
    QFile geoset(data.filePath("ASIA.gst"));
    EXPECT_TRUE(geoset.open(QIODevice::ReadOnly));
    QByteArray kept;
    for (const QByteArray &line : geoset.readAll().split('\n'))
        if (std::none_of(drop.begin(), drop.end(), [&](const QString &d) { return line.contains(d.toUtf8()); }))
            kept += line + '\n';
    QFile::remove(dir.filePath("ASIA.gst"));
    writeFile(dir, "ASIA.gst", kept);
    return dir.filePath("ASIA.gst");
}

// A colour of the default map against what is under it: the tint of the
// land, at its opacity, over the world image (as the painter blends, give
// or take its rounding).
bool tinted(QColor shown, QColor image, QColor tint)
{
    const double a = tint.alphaF();
    auto near = [&](int s, int i, int t) { return std::abs(s - (t * a + i * (1 - a))) <= 3; };
    return near(shown.red(), image.red(), tint.red()) && near(shown.green(), image.green(), tint.green()) &&
           near(shown.blue(), image.blue(), tint.blue());
}

bool same(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1;
}

class DefaultMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(QStringLiteral(CORVANE_DATA "/Asia Map/land-50m.json")))
            GTEST_SKIP() << "the default map's data is not here: run scripts/fetch-map.sh";
        // Without the names, which would cover what is checked; and the
        // world image alone, to say what lies under the land.
        QString error;
        for (MapWidget *m : {&map, &image})
            m->resize(size);
        ASSERT_TRUE(map.openGeoset(defaultMapCopy(mapDir, {"places"}), error)) << error.toStdString();
        ASSERT_TRUE(image.openGeoset(defaultMapCopy(imageDir, {"places", "vector"}), error)) << error.toStdString();
        tint = map.geoset().layers[1].fill;
    }
    QColor at(const QImage &i, double lon, double lat) const
    {
        const QPoint p = map.mapToScreen(lon, lat).toPoint();
        EXPECT_TRUE(i.rect().contains(p)) << lon << " " << lat;
        return i.pixelColor(p);
    }

    QSize size {800, 600};
    QTemporaryDir mapDir, imageDir;
    MapWidget map, image;
    QColor tint;
    QImage shot, under;
};

TEST_F(DefaultMap, TheWorldImageUnderTheLandTint)
{
    EXPECT_EQ(map.geoset().name, "Asia Map");
    ASSERT_GT(tint.alpha(), 0);
    ASSERT_LT(tint.alpha(), 255);
    // At the geoset's own view.
    shot = map.grab().toImage();
    under = image.grab().toImage();
    // The image is earth.jpg, where GDAL reads it: the centre of its pixel
    // (1649, 370) is 110.0390625 E, 24.9609375 N.
    const QStringList value =
        QString::fromLatin1(
            runTool("gdallocationinfo", {"-valonly", CORVANE_DATA "/Asia Map/earth.jpg", "1649", "370"}))
            .split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(value.size(), 3);
    const QColor pixel = at(under, -180 + 1649.5 * 360 / 2048, 90 - 370.5 * 180 / 1024);
    EXPECT_NEAR(pixel.red(), value[0].toInt(), 4);
    EXPECT_NEAR(pixel.green(), value[1].toInt(), 4);
    EXPECT_NEAR(pixel.blue(), value[2].toInt(), 4);
    // Land is the image under the tint, the sea the image itself.
    auto patch = [&](double lon, double lat, auto &&test) {
        map.setCentre(lon, lat);
        image.setCentre(lon, lat);
        shot = map.grab().toImage();
        under = image.grab().toImage();
        const QPoint c = map.mapToScreen(lon, lat).toPoint();
        int n = 0;
        for (int y = -7; y <= 7; ++y)
            for (int x = -7; x <= 7; ++x)
                n += test(shot.pixelColor(c + QPoint(x, y)), under.pixelColor(c + QPoint(x, y)));
        return n;
    };
    const auto isTinted = [&](QColor s, QColor u) { return tinted(s, u, tint) && !same(s, u); };
    EXPECT_EQ(patch(110.5, 25.9, isTinted), 225); // north of Guilin, inland
    EXPECT_EQ(patch(113.0, 20.6, same), 225);     // the Gulf off Leizhou, at sea
}

TEST_F(DefaultMap, TheWholeWorld)
{
    size = QSize(1280, 976);
    for (MapWidget *m : {&map, &image}) {
        m->resize(size);
        m->show();
        // Zoomed out as far as the wheel goes.
        for (int i = 0; i < 40; ++i) {
            QWheelEvent wheel(QPointF(640, 488), QPointF(640, 488), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m, &wheel);
        }
    }
    EXPECT_DOUBLE_EQ(map.view().scale(), 976 / 180.0);
    EXPECT_NEAR(map.screenToMap(QPointF(0, 0)).y(), 90.0, 1e-9);
    shot = map.grab().toImage();
    under = image.grab().toImage();
    // Open sea in the latitudes of the shapes that cross the antimeridian
    // (Fiji, Chukotka, Wrangel Island): no band of them crosses the map.
    for (const QPointF sample :
         {QPointF(-165, -16.5), QPointF(80, -16.5), QPointF(155, -16.5), QPointF(-168, 69.5), QPointF(0, 71)})
        EXPECT_TRUE(same(at(shot, sample.x(), sample.y()), at(under, sample.x(), sample.y())))
            << sample.x() << " " << sample.y();
    // East of 180 E the map goes on: Alaska and Chukotka's eastern tip; and
    // the image goes on with it.
    for (const QPointF sample : {QPointF(-150, 65), QPointF(-174, 66), QPointF(60, -80)})
        EXPECT_TRUE(tinted(at(shot, sample.x(), sample.y()), at(under, sample.x(), sample.y()), tint))
            << sample.x() << " " << sample.y();
    EXPECT_FALSE(same(at(under, -150, 65), at(under, -150, -40))); // Alaska is not the southern ocean
    for (int x = 0; x < 1280; x += 160) {
        const QPointF a = map.screenToMap(QPointF(x, 488)), b = map.screenToMap(QPointF(x + 240, 488));
        EXPECT_TRUE(std::isfinite(MapWidget::mapDistance(a.x(), a.y(), b.x(), b.y())));
    }
}

} // namespace
