// The operator's map tools on a running station: the Tools page, the click
// point and what each finished tool does.
#include "StationFixture.h"

#include "dxui/CButtonDx.h"
#include "terrova/FeatureLayer.h"
#include "route/WaypointCodec.h"

namespace {

class MapCommands : public StationFixture {};

TEST_F(MapCommands, ToolsPageSelectsTools)
{
    const int rows[][2] = {{1011, 1000}, {1502, 1001}, {1012, 1002}, {1013, 1003}, {1014, 1004},
                           {1015, 994},  {1016, 1006}, {1017, 1012}, {1019, 1009}};
    for (const auto &row : rows) {
        dlg->map()->SetActiveTool(1001);
        platform::post(&dlg->messages(), platform::MSG_OPERATOR_COMMAND, row[0], PAGE_TOOLS);
        processFor(5);
        EXPECT_EQ(dlg->mapArea()->activeTool(), row[1]) << row[0];
    }
    // The hidden Button1s, and any page the dispatcher does not know, do nothing.
    dlg->map()->SetActiveTool(1003);
    press(1020, PAGE_TOOLS);
    press(1011, 102);
    EXPECT_EQ(dlg->mapArea()->activeTool(), 1003);
    EXPECT_TRUE(closeBoxes().isEmpty());
}

TEST_F(MapCommands, ClearRulerKeepsTheStationsFeatures)
{
    CTerrovaApp &map = *dlg->map();
    map.UpdateAircraft(90, 200, 25.0, 110.0);
    map.UpdateAircraft(90, 200, 25.01, 110.01);
    map.PlacePoint(0, 0, 25.1, 110.1);
    const int stationFeatures = map.animationLayer()->count();
    // A ruler drag leaves its measured line in the insertion layer.
    MapWidget *widget = dlg->mapArea();
    press(1017, PAGE_TOOLS);
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(widget, QPoint(300, 200));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(map.insertionLayer()->count(), 1);
    press(1018, PAGE_TOOLS);
    EXPECT_EQ(map.insertionLayer()->count(), 0);
    EXPECT_EQ(map.animationLayer()->count(), stationFeatures);
    // The station still knows its aircraft: the next position draws a leg.
    map.UpdateAircraft(90, 200, 25.02, 110.02);
    EXPECT_EQ(map.animationLayer()->count(), stationFeatures + 1);
}

TEST_F(MapCommands, RulerSaysTheDistance)
{
    dlg->OnMapToolEvent(1012, 110.0, 25.0, 110.0, 26.0);
    // One degree of latitude at 25.5 N on the WGS84 ellipsoid, to the metre:
    // decimals of a 110 km distance are noise.
    EXPECT_EQ(dlg->statusMessage().text.left(15), "Distance is 110");
    EXPECT_TRUE(dlg->statusMessage().text.endsWith(" m"));
    const QString metres = dlg->statusMessage().text.mid(12).chopped(2);
    EXPECT_FALSE(metres.contains('.'));
    EXPECT_NEAR(metres.toDouble(), MapWidget::mapDistance(110, 25, 110, 26), 0.5);
    dlg->OnMapToolEvent(1012, 110.0, 25.0, 110.0, 25.00002);
    EXPECT_EQ(dlg->statusMessage().text, "Distance is 2.22 m");
}

TEST_F(MapCommands, TwoClicksWithTheRulerMeasureAndDraw)
{
    MapWidget *widget = dlg->mapArea();
    press(ToolsPage::Ruler, PAGE_TOOLS);
    const QPoint from(100, 100), to(300, 200);
    QTest::mouseClick(widget, Qt::LeftButton, {}, from);
    QTest::mouseClick(widget, Qt::LeftButton, {}, to);
    const QPointF a = widget->screenToMap(from), b = widget->screenToMap(to);
    const double d = MapWidget::mapDistance(a.x(), a.y(), b.x(), b.y());
    ASSERT_GT(d, 1000);
    EXPECT_EQ(dlg->statusMessage().text, QString::asprintf("Distance is %.0f m", d));
    EXPECT_EQ(dlg->map()->insertionLayer()->count(), 1); // the measured line
}

TEST_F(MapCommands, MousePlanEndsWithADoubleClickOnItsLastPoint)
{
    MapWidget *widget = dlg->mapArea();
    press(RoutePage::MousePlan, PAGE_ROUTE);
    for (QPoint at : {QPoint(100, 100), QPoint(200, 120), QPoint(300, 100)})
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    // The last point by a double click, as the window system gives it.
    const QPointF last(400, 150);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, last, widget->mapToGlobal(last), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    }
    EXPECT_EQ(dlg->map()->waypointCount(), 4);
    const MapPoint &end = dlg->map()->points()[4];
    EXPECT_NEAR(end.longitude, widget->screenToMap(last).x(), 1e-9);
}

TEST_F(MapCommands, MaskAndOtherToolsFillTheRouteFields)
{
    CDlgTools *tools = dlg->toolPanel();
    tools->setControlText(PAGE_ROUTE, 1077, "-900");
    tools->setControlText(PAGE_ROUTE, 1080, "0");
    tools->setControlText(PAGE_ROUTE, 1081, "20000");
    const int before = dlg->map()->animationLayer()->count();
    dlg->OnMapToolEvent(994, 110.25, 25.5, 110.25, 25.5);
    EXPECT_EQ(tools->controlText(PAGE_ROUTE, 1075), "25.500000");
    EXPECT_EQ(tools->controlText(PAGE_ROUTE, 1076), "110.250000");
    EXPECT_EQ(tools->controlText(PAGE_ROUTE, 1077), "-500");
    EXPECT_EQ(tools->controlText(PAGE_ROUTE, 1080), "1");
    EXPECT_EQ(tools->controlText(PAGE_ROUTE, 1081), "15000");
    ASSERT_EQ(dlg->map()->animationLayer()->count(), before + 1);
    EXPECT_EQ(dlg->map()->animationLayer()->snapshot().back().symbol, 68);
    // A rectangle tool fills the fields too, then plans its survey with
    // them: lines a metre apart fill the route to its 98 waypoints, no more.
    dlg->OnMapToolEvent(992, 109.5, 24.5, 110.5, 25.5);
    EXPECT_EQ(tools->controlText(PAGE_ROUTE, 1075), "24.500000");
    EXPECT_EQ(dlg->map()->waypointCount(), 98);
}

TEST_F(MapCommands, ClickPointWithThePortClosedIsDrawnButNotSent)
{
    press(1017, PAGE_CONTROL);
    EXPECT_EQ(dlg->lastControl(), 990);
    EXPECT_EQ(dlg->mapArea()->activeTool(), 990);
    // A click with the click-point tool, through the widget.
    QTest::mouseClick(dlg->mapArea(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(closeBoxes(), QStringList {"ERROR|COM has not been opened!"});
    const MapPoint &slot = dlg->map()->points()[103];
    EXPECT_EQ(slot.index, 103);
    EXPECT_EQ(slot.altitude, 0);
    const QPointF at = dlg->mapArea()->screenToMap(QPointF(200, 150));
    EXPECT_NEAR(slot.longitude, at.x(), 1e-9);
    EXPECT_NEAR(slot.latitude, at.y(), 1e-9);
    EXPECT_EQ(dlg->map()->animationLayer()->find(slot.symbolId)->label, "WP:103 Alti:0");
    EXPECT_TRUE(heard(100).empty());
}

TEST_F(MapCommands, ClickPointIsSentWithLatitudeAndLongitude)
{
    openPort();
    ASSERT_TRUE(dlg->dataLink()->is_open());
    CDlgTools *tools = dlg->toolPanel();
    tools->setControlText(PAGE_ROUTE, 1077, "20000");
    dlg->map()->PlacePoint(SLOT_CLICK_POINT, 5, 25, 110); // an earlier click point
    const int first = dlg->map()->points()[103].symbolId;
    dlg->OnMapToolEvent(990, -110.5, -25.25, -110.5, -25.25);
    EXPECT_TRUE(closeBoxes().isEmpty());
    EXPECT_EQ(tools->controlText(PAGE_ROUTE, 1077), "15000");
    EXPECT_FALSE(tools->button(PAGE_CONTROL, 1017)->acknowledged);
    EXPECT_EQ(dlg->map()->animationLayer()->find(first), nullptr); // the old marker goes
    EXPECT_EQ(dlg->map()->points()[103].altitude, 15000);

    const WaypointBytes w = EncodeWaypoint(103, -110.5, -25.25, 15000);
    const Bytes command = {0xC2, w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]};
    EXPECT_EQ(command, (Bytes {0xC2, 0x85, 0xEB, 0x00, 0x00, 0x99, 0xE6, 0x00, 0x00}));
    const Bytes wire = heard(600); // the first send waits for a tenth tick
    ASSERT_GE(wire.size(), frameOf(command).size());
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + long(frameOf(command).size())), frameOf(command));
}

class MapCommandsWithoutMap : public StationFixture {
    bool withMap() const override { return false; }
};

TEST_F(MapCommandsWithoutMap, ToolsNeedTheMap)
{
    const int before = dlg->mapArea()->activeTool();
    press(1013, PAGE_TOOLS);
    press(1017, PAGE_CONTROL);
    EXPECT_EQ(dlg->mapArea()->activeTool(), before);
    EXPECT_EQ(closeBoxes(), QStringList({"ERROR|Please Open Map First!!", "ERROR|Please Open Map First!!"}));
    press(1018, PAGE_TOOLS); // Clear Ruler asks for nothing
    EXPECT_TRUE(closeBoxes().isEmpty());
}

TEST(WaypointCodec, WireForm)
{
    struct Case {
        int altitude;
        unsigned code;
        // clang-format off
    } codes[] = {{-554, 0xFFFF}, {-553, 65530}, {-1, 60010}, {0, 0},         {4999, 49990},
                 {5000, 50000},  {14999, 59999}, {15000, 59999}, {40000, 59999}};
    // clang-format on
    for (const Case &c : codes)
        EXPECT_EQ(AltitudeCode(c.altitude), c.code) << c.altitude;
    // 25.123456 N is 1507 minutes and 0.40736 of one; 110.654321 E is 6639
    // minutes and 0.25926: both fractions rounded to the nearest ten-thousandth.
    const WaypointBytes w = EncodeWaypoint(3, 110.654321, 25.123456, 200);
    EXPECT_EQ(w, (WaypointBytes {3, 0x05, 0xE3, 0x0F, 0xEA, 0x19, 0xEF, 0x0A, 0x21, 0x07, 0xD0}));
}

} // namespace
