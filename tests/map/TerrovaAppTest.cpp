// The station's side of the map: opening, readiness, features, clearing.
#include "CTerrovaApp.h"
#include "FeatureLayer.h"
#include "Files.h"
#include "MapWidget.h"
#include "Pty.h"

#include <QTest>

#include <gtest/gtest.h>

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
        map.report = [this](const QString &text, const QString &caption) { reports << caption + "|" + text; };
        main.resize(800, 600);
        ASSERT_EQ(map.CreateMap(QRect(0, 0, 800, 600), &main), 1);
        main.show();
        writeFile(dir, "land.json", R"({"type": "Polygon", "coordinates": [[[110,25],[111,25],[111,26],[110,25]]]})");
        writeFile(dir, "map.gst", "name = Test\ncentre = 110.5 25.5\nscale = 200\nlayer = vector land.json\n");
    }
};

TEST_F(TerrovaApp, ReadyOnlyOnceAGeosetOpens)
{
    ASSERT_EQ(reports.size(), 1); // the missing default map, said once
    EXPECT_TRUE(reports[0].contains("ASIA.gst"));
    EXPECT_FALSE(map.mapReady);
    EXPECT_FALSE(map.CheckMapReady());
    EXPECT_EQ(reports.last(), "ERROR|Please Open Map First!!");
    map.OpenGeoset(dir.filePath("map.gst"));
    EXPECT_TRUE(map.mapReady);
    EXPECT_TRUE(map.CheckMapReady());
    ASSERT_NE(map.animationLayer(), nullptr);
    EXPECT_EQ(map.animationLayer()->name(), "AnimationLayer");
    EXPECT_EQ(map.insertionLayer()->name(), "InsertionLayer");
    // A later failure keeps the map ready and as it was.
    map.OpenGeoset(dir.filePath("absent.gst"));
    EXPECT_TRUE(map.mapReady);
    EXPECT_EQ(map.control()->geoset().name, "Test");
}

TEST_F(TerrovaApp, FeaturesAndClearing)
{
    map.OpenGeoset(dir.filePath("map.gst"));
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
    map.points[100].index = 100;
    map.trackIndex = 7;
    MapFeature ruler;
    ruler.kind = MapFeature::LINE;
    map.insertionLayer()->insert(ruler);
    map.ClearLayer(map.insertionLayer());
    EXPECT_EQ(map.insertionLayer()->count(), 0);
    EXPECT_EQ(map.points[100].index, 100);
    EXPECT_EQ(map.trackIndex, 7);
    // Clearing the animation layer empties it and forgets the points.
    map.ClearLayer();
    EXPECT_EQ(animation->count(), 0);
    EXPECT_EQ(map.points[100].index, -1);
    EXPECT_EQ(map.trackIndex, 1);
}

TEST_F(TerrovaApp, RightButtonSelectsPanning)
{
    map.OpenGeoset(dir.filePath("map.gst"));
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
    map.OpenGeoset(dir.filePath("map.gst"));
    map.centreOnNextFix = true;
    map.UpdateAircraft(90, 200, 25.0, 110.0);
    EXPECT_EQ(map.trackIndex, 2);
    EXPECT_EQ(map.TrackRing[0], -1); // the first fix has no leg
    const QPointF centre = map.ScreenToMap(QPointF(400, 300));
    EXPECT_NEAR(centre.x(), 110.0, 1e-9); // centred on the first fix
    const int firstLeg = [&] {
        map.UpdateAircraft(90, 200, 25.0, 110.001);
        return map.TrackRing[1];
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
    EXPECT_EQ(map.trackIndex, 1);
    EXPECT_EQ(countLegs(), 510);
    ASSERT_NE(map.animationLayer()->find(firstLeg), nullptr);
    map.UpdateAircraft(90, 200, 25.0, 110.6); // the 512th position
    EXPECT_EQ(map.animationLayer()->find(firstLeg), nullptr); // the oldest leg went
    EXPECT_EQ(countLegs(), 510);
    EXPECT_EQ(map.points[100].longitude, 110.6);

    map.ClearTrack();
    EXPECT_EQ(countLegs(), 0);
    EXPECT_GT(map.points[100].symbolId, 0); // the aircraft stays
}

TEST_F(TerrovaApp, LegArrowsRunAlongTheLeg)
{
    map.OpenGeoset(dir.filePath("map.gst"));
    map.SetCurrentLeg(110.0, 25.0, 110.8, 25.0, 200);
    map.AnimateLegArrows(); // a new leg restarts the run
    EXPECT_EQ(map.arrowTick, 0);
    for (int tick = 0; tick < 40; ++tick)
        map.AnimateLegArrows();
    int arrows = 0;
    for (int id : map.legArrows)
        arrows += id > 0;
    EXPECT_EQ(arrows, 8); // eight arrows in 40 ticks
    const MapFeature *last = map.animationLayer()->find(map.legArrows[7]);
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->a.x(), 110.8, 1e-9); // the eighth at the leg's end
    EXPECT_EQ(last->rotation, 45); // eastward leg
    EXPECT_EQ(map.arrowTick, 0);
    map.AnimateLegArrows(); // the next round starts by clearing the eight
    arrows = 0;
    for (int id : map.legArrows)
        arrows += id > 0;
    EXPECT_EQ(arrows, 1);

    // The same leg again does not restart the run; a changed one does.
    for (int i = 0; i < 7; ++i)
        map.AnimateLegArrows();
    EXPECT_EQ(map.arrowTick, 8);
    map.SetCurrentLeg(110.0, 25.0, 110.8, 25.0, 200);
    EXPECT_EQ(map.arrowTick, 8);
    map.SetCurrentLeg(110.0, 25.0, 110.9, 25.1, 200);
    EXPECT_EQ(map.arrowTick, 0);

    // A leg of no length still draws, all arrows at one point.
    map.SetCurrentLeg(110.5, 25.5, 110.5, 25.5, 0);
    map.AnimateLegArrows();
    EXPECT_NEAR(map.animationLayer()->find(map.legArrows[0])->a.x(), 110.5, 1e-12);
    map.ClearLegArrows();
    for (int id : map.legArrows)
        EXPECT_EQ(id, -1);
}

TEST_F(TerrovaApp, FollowRuleAndReturnPoint)
{
    map.OpenGeoset(dir.filePath("map.gst"));
    map.centreOnNextFix = false;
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
    EXPECT_EQ(map.animationLayer()->find(map.points[0].symbolId)->symbol, 61);
    map.AddPhotoMark(110.2, 25.2);
    EXPECT_EQ(map.photoIndex, 2);
    EXPECT_GT(map.ScaleBarLength(), 0.0);
}

} // namespace
