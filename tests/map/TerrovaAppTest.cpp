// The station's side of the map: opening, readiness, features, clearing.
#include "map/CTerrovaApp.h"
#include "terrova/FeatureLayer.h"
#include "Files.h"
#include "MapLoading.h"
#include "terrova/MapWidget.h"
#include "Pty.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class TerrovaApp : public ::testing::Test {
protected:
    ScratchFolder scratch; // no default geoset here
    QWidget main;
    CTerrovaApp map;
    QStringList reports;
    QTemporaryDir dir;

    void SetUp() override
    {
        map.setReporter([this](const QString &text, const QString &caption) { reports << caption + "|" + text; });
        main.resize(800, 600);
        ASSERT_EQ(map.CreateMap(QRect(0, 0, 800, 600), &main), 1);
        main.show();
        ASSERT_TRUE(waitForMap(map.control()));
        writeFile(dir, "land.json", R"({"type": "Polygon", "coordinates": [[[110,25],[111,25],[111,26],[110,25]]]})");
        writeFile(dir, "map.gst", "name = Test\ncentre = 110.5 25.5\nscale = 200\nlayer = vector land.json\n");
    }
    // Opens a geoset and waits for its layers.
    void open(const QString &path)
    {
        map.OpenGeoset(path);
        ASSERT_TRUE(waitForMap(map.control()));
    }
};

TEST_F(TerrovaApp, ReadyOnlyOnceAGeosetOpens)
{
    ASSERT_EQ(reports.size(), 1); // the missing default map, said once
    EXPECT_TRUE(reports[0].contains("ASIA.gst"));
    EXPECT_FALSE(map.mapReady());
    EXPECT_FALSE(map.CheckMapReady());
    EXPECT_EQ(reports.last(), "ERROR|Please Open Map First!!");
    map.OpenGeoset(dir.filePath("map.gst"));
    EXPECT_FALSE(map.mapReady()); // not before its layers are read
    ASSERT_TRUE(waitForMap(map.control()));
    EXPECT_TRUE(map.mapReady());
    EXPECT_TRUE(map.CheckMapReady());
    ASSERT_NE(map.animationLayer(), nullptr);
    EXPECT_EQ(map.animationLayer()->name(), "AnimationLayer");
    EXPECT_EQ(map.insertionLayer()->name(), "InsertionLayer");
    // A later failure keeps the map ready and as it was, and is told once.
    reports.clear();
    map.OpenGeoset(dir.filePath("absent.gst"));
    EXPECT_TRUE(map.mapReady()); // the map shown stays while the other is read
    ASSERT_TRUE(waitForMap(map.control()));
    EXPECT_TRUE(map.mapReady());
    EXPECT_EQ(map.control()->geoset().name, "Test");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith("Terrova|") && reports[0].contains("absent.gst")) << reports[0].toStdString();
}

// The default map is read off the interface thread: the window is there at
// once with the reading's progress, and the map is ready once its layers are.
TEST(TerrovaAppStart, TheMapIsReadyOnceItsLayersAreRead)
{
    ScratchFolder scratch;
    QDir().mkpath("Asia Map");
    QFile land("Asia Map/land.json");
    ASSERT_TRUE(land.open(QIODevice::WriteOnly));
    land.write(R"({"type": "Polygon", "coordinates": [[[109,24],[111,24],[111,26],[109,24]]]})");
    land.close();
    QFile geoset("Asia Map/ASIA.gst");
    ASSERT_TRUE(geoset.open(QIODevice::WriteOnly));
    geoset.write("name = Test\ncentre = 110 25\nscale = 200\nlayer = vector land.json\n");
    geoset.close();
    QWidget main;
    main.resize(800, 600);
    CTerrovaApp map;
    QStringList reports;
    map.setReporter([&](const QString &text, const QString &) { reports << text; });
    ASSERT_EQ(map.CreateMap(QRect(0, 0, 800, 600), &main), 1);
    main.show();
    EXPECT_FALSE(map.mapReady());
    EXPECT_EQ(map.animationLayer(), nullptr);
    ASSERT_TRUE(map.control()->isOpening());
    auto *progress = map.control()->findChild<QProgressBar *>();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    ASSERT_TRUE(waitForMap(map.control()));
    EXPECT_TRUE(map.mapReady());
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    EXPECT_EQ(map.control()->geoset().name, "Test");
    ASSERT_NE(map.animationLayer(), nullptr);
    EXPECT_FALSE(progress->isVisible());
}

TEST_F(TerrovaApp, FeaturesAndClearing)
{
    open(dir.filePath("map.gst"));
    FeatureLayer *animation = map.animationLayer();
    const int plain = map.AddSymbol(60, 0xFF00FF, 0, -1, -1000, 110.2, 25.2);
    const int labelled = map.AddSymbol(60, 0xFF00FF, 0, 103, 250, 110.3, 25.3);
    EXPECT_GT(plain, 0);
    EXPECT_TRUE(animation->find(plain)->label.isEmpty());
    EXPECT_EQ(animation->find(labelled)->label, "WP:103 Alti:250");
    EXPECT_EQ(animation->find(labelled)->colour, QColor(255, 0, 255));
    const int track = map.AddLine(4, 0xFF0000, 10, 110.0, 25.0, 110.1, 25.1);
    EXPECT_EQ(animation->find(track)->colour, QColor(0, 0, 255)); // 0x00BBGGRR blue
    EXPECT_EQ(animation->find(track)->width, 4);

    int none = -1;
    map.RemoveFeature(none); // nothing to remove, nothing asked of the map
    EXPECT_EQ(animation->count(), 3);
    int id = plain;
    map.RemoveFeature(id);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(animation->count(), 2);

    // Clearing the rulers keeps what the station placed.
    map.UpdateAircraft(90, 200, 25.0, 110.0);
    map.UpdateAircraft(90, 200, 25.001, 110.0);
    ASSERT_EQ(map.points()[100].index, 100);
    const int trackAt = map.trackIndex();
    ASSERT_GT(trackAt, 1);
    MapFeature ruler;
    ruler.kind = MapFeature::LINE;
    map.insertionLayer()->insert(ruler);
    map.ClearLayer(map.insertionLayer());
    EXPECT_EQ(map.insertionLayer()->count(), 0);
    EXPECT_EQ(map.points()[100].index, 100);
    EXPECT_EQ(map.trackIndex(), trackAt);
    // Clearing the animation layer empties it and forgets the points.
    map.ClearLayer();
    EXPECT_EQ(animation->count(), 0);
    EXPECT_EQ(map.points()[100].index, -1);
    EXPECT_EQ(map.trackIndex(), 1);
}

TEST_F(TerrovaApp, RightButtonSelectsPanning)
{
    open(dir.filePath("map.gst"));
    map.SetActiveTool(990);
    main.show();
    QTest::mouseClick(map.control(), Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(map.control()->activeTool(), MapWidget::TOOL_PAN);
    map.CentreMap(110.9, 25.9);
    const QPointF centre = map.ScreenToMap(QPointF(400, 300));
    EXPECT_NEAR(centre.x(), 110.9, 1e-9);
    EXPECT_NEAR(centre.y(), 25.9, 1e-9);
    EXPECT_NEAR(map.MapDistance(0, 0, 1, 0), 111319.490793, 1e-5);
}

TEST_F(TerrovaApp, TrackRingKeepsTheLast510Legs)
{
    open(dir.filePath("map.gst"));
    map.setCentreOnNextFix(true);
    map.UpdateAircraft(90, 200, 25.0, 110.0);
    EXPECT_EQ(map.trackIndex(), 2);
    EXPECT_EQ(map.TrackRing()[0], -1); // the first fix has no leg
    const QPointF centre = map.ScreenToMap(QPointF(400, 300));
    EXPECT_NEAR(centre.x(), 110.0, 1e-9); // centred on the first fix
    const int firstLeg = [&] {
        map.UpdateAircraft(90, 200, 25.0, 110.001);
        return map.TrackRing()[1];
    }();
    ASSERT_GT(firstLeg, 0);
    for (int i = 2; i <= 510; ++i)
        map.UpdateAircraft(90, 200, 25.0, 110.0 + i * 0.001);
    auto countLegs = [&] {
        int legs = 0;
        for (const MapFeature &f : map.animationLayer()->snapshot())
            legs += f.kind == MapFeature::LINE;
        return legs;
    };
    // 511 fixes: 510 legs, the write position back at the first slot.
    EXPECT_EQ(map.trackIndex(), 1);
    EXPECT_EQ(countLegs(), 510);
    ASSERT_NE(map.animationLayer()->find(firstLeg), nullptr);
    map.UpdateAircraft(90, 200, 25.0, 110.6);                 // the 512th position
    EXPECT_EQ(map.animationLayer()->find(firstLeg), nullptr); // the oldest leg went
    EXPECT_EQ(countLegs(), 510);
    EXPECT_EQ(map.points()[100].longitude, 110.6);

    map.ClearTrack();
    EXPECT_EQ(countLegs(), 0);
    EXPECT_GT(map.points()[100].symbolId, 0); // the aircraft stays
}

TEST_F(TerrovaApp, LegArrowsRunAlongTheLeg)
{
    open(dir.filePath("map.gst"));
    map.SetCurrentLeg(110.0, 25.0, 110.8, 25.0, 200);
    map.AnimateLegArrows(); // a new leg restarts the run
    EXPECT_EQ(map.arrowTick(), 0);
    for (int tick = 0; tick < 40; ++tick)
        map.AnimateLegArrows();
    int arrows = 0;
    for (int id : map.legArrows())
        arrows += id > 0;
    EXPECT_EQ(arrows, 8); // eight arrows in 40 ticks
    const MapFeature *last = map.animationLayer()->find(map.legArrows()[7]);
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->a.x(), 110.8, 1e-9); // the eighth at the leg's end
    EXPECT_EQ(last->rotation, 45);         // eastward leg
    EXPECT_EQ(map.arrowTick(), 0);
    map.AnimateLegArrows(); // the next round starts by clearing the eight
    arrows = 0;
    for (int id : map.legArrows())
        arrows += id > 0;
    EXPECT_EQ(arrows, 1);

    // The same leg again does not restart the run; a changed one does.
    for (int i = 0; i < 7; ++i)
        map.AnimateLegArrows();
    EXPECT_EQ(map.arrowTick(), 8);
    map.SetCurrentLeg(110.0, 25.0, 110.8, 25.0, 200);
    EXPECT_EQ(map.arrowTick(), 8);
    map.SetCurrentLeg(110.0, 25.0, 110.9, 25.1, 200);
    EXPECT_EQ(map.arrowTick(), 0);

    // A leg of no length still draws, all arrows at one point.
    map.SetCurrentLeg(110.5, 25.5, 110.5, 25.5, 0);
    map.AnimateLegArrows();
    EXPECT_NEAR(map.animationLayer()->find(map.legArrows()[0])->a.x(), 110.5, 1e-12);
    map.ClearLegArrows();
    for (int id : map.legArrows())
        EXPECT_EQ(id, -1);
}

TEST_F(TerrovaApp, FollowRuleAndReturnPoint)
{
    open(dir.filePath("map.gst"));
    map.setCentreOnNextFix(false);
    // Never measured: the extent is all zeros and every fix lies outside it.
    map.UpdateAircraft(0, 100, 25.9, 110.9);
    EXPECT_NEAR(map.ScreenToMap(QPointF(400, 300)).x(), 110.9, 1e-9);
    map.measureViewExtent();
    map.UpdateAircraft(0, 100, 25.91, 110.91); // inside the view now: no jump
    EXPECT_NEAR(map.ScreenToMap(QPointF(400, 300)).x(), 110.9, 1e-9);

    double lon = 0, lat = 0;
    EXPECT_FALSE(map.returnPoint(lon, lat));
    map.PlacePoint(0, 0, 25.1, 110.1);
    ASSERT_TRUE(map.returnPoint(lon, lat));
    EXPECT_EQ(lon, 110.1);
    EXPECT_EQ(map.animationLayer()->find(map.points()[0].symbolId)->symbol, 61);
    map.AddPhotoMark(110.2, 25.2);
    EXPECT_EQ(map.photoIndex(), 2);
    EXPECT_GT(map.ScaleBarLength(), 0.0);
}

TEST_F(TerrovaApp, WhatIsNotAPositionIsNotAFix)
{
    // With bytes damaged on the link a frame can pass its checksum and
    // put the aircraft at 1800 degrees.
    open(dir.filePath("map.gst"));
    map.UpdateAircraft(90, 200, 25.5, 110.5);
    map.measureViewExtent();
    map.SetCurrentLeg(110.5, 25.5, 110.7, 25.6, 300);
    const MapPoint aircraft = map.points()[100], legEnd = map.points()[102];
    const int features = map.animationLayer()->count(), track = map.trackIndex(), photos = map.photoIndex();
    const QPointF centre = map.ScreenToMap(QPointF(400, 300));
    const double nan = std::nan(""), inf = HUGE_VAL;
    // clang-format off
    const std::pair<double, double> bad[] = {{1800, 25}, {110, 1800}, {110, 90.0001}, {-180.0001, 0},
                                             {nan, 25}, {110, nan}, {inf, 0}, {0, -inf}};
    // clang-format on
    for (const auto &[lon, lat] : bad) {
        map.UpdateAircraft(45, 200, lat, lon);
        map.PlacePoint(100, 200, lat, lon);
        map.PlacePoint(0, 0, lat, lon);
        map.SetCurrentLeg(110.5, 25.5, lon, lat, 300);
        map.AddPhotoMark(lon, lat);
        EXPECT_EQ(map.points()[100].longitude, aircraft.longitude) << lon << " " << lat;
        EXPECT_EQ(map.points()[100].symbolId, aircraft.symbolId);
        EXPECT_EQ(map.points()[102].latitude, legEnd.latitude);
        EXPECT_EQ(map.points()[0].index, -1);
        EXPECT_EQ(map.trackIndex(), track);
        EXPECT_EQ(map.photoIndex(), photos);
        EXPECT_EQ(map.animationLayer()->count(), features);
        EXPECT_EQ(map.ScreenToMap(QPointF(400, 300)), centre); // not followed
    }
    EXPECT_EQ(map.aircraftHeading(), 90.0f);
    // The edges of the world are positions.
    map.UpdateAircraft(0, 0, -90, 180);
    EXPECT_EQ(map.points()[100].longitude, 180.0);
}

TEST_F(TerrovaApp, AGapInTheFixesStartsANewTrackSegment)
{
    open(dir.filePath("map.gst"));
    qint64 now = 1000;
    map.setClock([&now] { return now; });
    auto legTo = [&](qint64 at, double lon) {
        now = at;
        map.UpdateAircraft(90, 200, 25.5, lon);
        const int previous = map.trackIndex() == 1 ? CTerrovaApp::RING : map.trackIndex() - 1;
        return map.TrackRing()[std::size_t(previous - 1)];
    };
    EXPECT_EQ(legTo(1000, 110.50), -1); // the first fix
    const int joined = legTo(1500, 110.51);
    ASSERT_GT(joined, 0);
    EXPECT_EQ(map.animationLayer()->find(joined)->a.x(), 110.50);
    // A reconnection after 3 s: the aircraft moves, no leg spans the gap.
    EXPECT_EQ(legTo(4500, 110.80), -1);
    EXPECT_EQ(map.animationLayer()->find(map.points()[100].symbolId)->a.x(), 110.80);
    const int next = legTo(5000, 110.81);
    ASSERT_GT(next, 0);
    EXPECT_EQ(map.animationLayer()->find(next)->a.x(), 110.80); // the new segment starts there
    EXPECT_GT(legTo(7000, 110.82), 0);                          // two seconds apart still join
    EXPECT_EQ(legTo(9001, 110.83), -1);
}

TEST_F(TerrovaApp, AParkedAircraftKeepsItsTrack)
{
    open(dir.filePath("map.gst"));
    map.UpdateAircraft(90, 200, 25.5, 110.50);
    map.UpdateAircraft(90, 200, 25.5, 110.51);
    const int features = map.animationLayer()->count(), track = map.trackIndex();
    for (int i = 0; i < 600; ++i)
        map.UpdateAircraft(90, 200 + i % 3, 25.5, 110.51);
    EXPECT_EQ(map.animationLayer()->count(), features);
    EXPECT_EQ(map.trackIndex(), track);
    EXPECT_EQ(map.points()[100].altitude, 200 + 599 % 3);
    map.UpdateAircraft(180, 200, 25.5, 110.51); // turning on the spot turns the symbol
    EXPECT_EQ(map.animationLayer()->find(map.points()[100].symbolId)->rotation, 180);
    EXPECT_EQ(map.animationLayer()->count(), features);
}

TEST_F(TerrovaApp, AnUnchangedTickDoesNotRepaintTheMap)
{
    open(dir.filePath("map.gst"));
    map.UpdateAircraft(90, 200, 25.5, 110.5);
    map.measureViewExtent();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    map.control()->installEventFilter(&counter);
    QTest::qWait(50);
    counter.paints = 0;
    // What the main timer does when nothing has changed.
    for (int tick = 0; tick < 40; ++tick) {
        map.ClearLegArrows();
        map.measureViewExtent();
        map.ScaleBarLength();
        map.UpdateAircraft(90, 200, 25.5, 110.5);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);
    // A new fix is drawn once; the running arrows change the map every
    // fifth tick, one arrow at a time.
    map.UpdateAircraft(90, 200, 25.5, 110.6);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    map.SetCurrentLeg(110.0, 25.0, 110.8, 25.0, 200);
    counter.paints = 0;
    int arrowsDrawn = 0;
    for (int tick = 0; tick < 40; ++tick) {
        arrowsDrawn += map.arrowTick() % 5 == 0;
        map.AnimateLegArrows();
        QCoreApplication::processEvents();
    }
    EXPECT_GE(arrowsDrawn, 8);
    EXPECT_EQ(counter.paints, arrowsDrawn);
}

TEST(DefaultMapBinding, ScaleBarAndFollowingOverTheWholeWorld)
{
    const QString geoset = QStringLiteral(CORVANE_DATA "/Asia Map/ASIA.gst");
    if (!QFile::exists(QStringLiteral(CORVANE_DATA "/Asia Map/land-50m.json")))
        GTEST_SKIP() << "the default map's data is not here: run scripts/fetch-map.sh";
    ScratchFolder scratch;
    QWidget main;
    main.resize(1280, 976);
    CTerrovaApp map;
    map.setReporter([](const QString &, const QString &) {});
    ASSERT_EQ(map.CreateMap(QRect(0, 0, 1280, 976), &main), 1);
    main.show();
    map.OpenGeoset(geoset);
    ASSERT_TRUE(waitForMap(map.control()));
    ASSERT_TRUE(map.mapReady());
    auto wheel = [&](int steps) {
        for (int i = 0; i < std::abs(steps); ++i) {
            QWheelEvent e(QPointF(640, 488), QPointF(640, 488), QPoint(), QPoint(0, steps < 0 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(map.control(), &e);
        }
    };
    // The bar reads a real distance at every zoom: at the widest about
    // 240 / (976 / 180) degrees of the equator.
    wheel(-60);
    const double world = map.ScaleBarLength();
    EXPECT_NEAR(world, 240 / (976 / 180.0) * 111319.5, 1000.0);
    for (int step = 0; step < 70; ++step) {
        wheel(1);
        const double metres = map.ScaleBarLength();
        EXPECT_TRUE(std::isfinite(metres) && metres > 0 && metres <= world) << step;
    }

    // Looking over the antimeridian, an aircraft just east of it is in view
    // and is not chased; one far off is.
    wheel(-60);
    wheel(10);
    map.CentreMap(179.0, 60.0);
    map.measureViewExtent();
    map.setCentreOnNextFix(false);
    map.UpdateAircraft(0, 100, 60.5, -179.5);
    EXPECT_NEAR(map.ScreenToMap(QPointF(640, 488)).x(), 179.0, 1e-6);
    map.UpdateAircraft(0, 100, 60.5, 20.0);
    EXPECT_NEAR(map.ScreenToMap(QPointF(640, 488)).x(), 20.0, 1e-6);
}

} // namespace
