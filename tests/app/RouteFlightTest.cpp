// A survey flown with the simulated aircraft, through the station as the
// operator drives it: planned on the map, uploaded, flown in path
// navigation with the current leg shown, and downloaded back the same.
#include "app/CMapDlg.h"
#include "dxui/CDlgTools.h"
#include "map/CTerrovaApp.h"
#include "terrova/MapWidget.h"
#include "Files.h"
#include "MapLoading.h"
#include "MessageLoop.h"
#include "Pty.h"
#include "SimProcess.h"

#include <QDir>
#include <QListWidget>

#include <gtest/gtest.h>

#include <set>

namespace {

QString shownMessage()
{
    CDlgShow *box = CDlgShow::current();
    return box && box->isVisible() ? box->messageText() : QString();
}

TEST(RouteFlight, PlannedUploadedFlownAndDownloaded)
{
    ScratchFolder scratch;
    QDir().mkpath("Asia Map");
    {
        QFile land("Asia Map/land.json");
        ASSERT_TRUE(land.open(QIODevice::WriteOnly));
        land.write(R"({"type": "Polygon", "coordinates": [[[109,24],[111,24],[111,26],[109,24]]]})");
        QFile geoset("Asia Map/ASIA.gst");
        ASSERT_TRUE(geoset.open(QIODevice::WriteOnly));
        geoset.write("name = Test\ncentre = 110 25\nscale = 200\nlayer = vector land.json\n");
    }
    SimProcess aircraft(5, {"--speed", "20"});
    ASSERT_TRUE(aircraft.ready());
    CMapDlg dlg;
    dlg.confirmClose = [] { return true; };
    dlg.initDialog();
    ASSERT_TRUE(waitForMap(dlg.mapArea()));
    dlg.dataLink()->toggle(5, 115200, &dlg.messages());
    ASSERT_TRUE(dlg.dataLink()->is_open());
    ASSERT_TRUE(processUntil([&] { return dlg.telemetry().position_valid; }, 5000));
    CDlgTools *tools = dlg.toolPanel();
    CTerrovaApp *map = dlg.map();

    // A rectangle north-east of the circle, lines 250 m apart, 50 m past it.
    tools->setControlText(PAGE_ROUTE, RoutePage::AltEdit, "300");
    tools->setControlText(PAGE_ROUTE, RoutePage::LineSpacingEdit, "250");
    tools->setControlText(PAGE_ROUTE, RoutePage::DisBufferEdit, "50");
    dlg.OnCommand(RoutePage::SurveyVertical, PAGE_ROUTE);
    EXPECT_EQ(dlg.mapArea()->activeTool(), MapTool::SurveyVertical);
    dlg.OnMapToolEvent(MapTool::SurveyVertical, 110.004, 25.012, 110.012, 25.004);
    const int count = map->waypointCount();
    ASSERT_GE(count, 6);
    std::vector<MapPoint> planned(map->points().begin() + 1, map->points().begin() + 1 + count);

    dlg.OnCommand(RoutePage::UploadRoute, PAGE_ROUTE);
    ASSERT_TRUE(processUntil([] { return shownMessage().startsWith("Upload route is complete"); }, 30000))
        << dlg.statusMessage().text.toStdString();
    EXPECT_EQ(shownMessage(), QString("Upload route is complete.Total number of points is %1.").arg(count));

    // Path navigation: every waypoint becomes the target in turn, and the
    // leg drawn on the map ends at it.
    dlg.OnCommand(ControlPage::PathNav, PAGE_CONTROL);
    std::set<int> targets;
    const bool flown = processUntil([&] {
        const int target = static_cast<int>(dlg.telemetry().target_waypoint);
        if (target > 0 && dlg.telemetry().mode_path_nav) {
            targets.insert(target);
            const MapPoint &end = map->points()[SLOT_LEG_END];
            if (end.index == SLOT_LEG_END && std::abs(end.latitude - planned[std::size_t(target - 1)].latitude) > 1e-5)
                return false; // the leg follows with the next status frame
        }
        return static_cast<int>(targets.size()) == count;
    }, 90000);
    EXPECT_TRUE(flown) << targets.size() << " of " << count << " waypoints flown to";
    EXPECT_TRUE(map->legValid());

    // Cleared, then read back from the aircraft: the same points.
    dlg.OnCommand(RoutePage::Clear, PAGE_ROUTE);
    ASSERT_EQ(map->waypointCount(), 0);
    dlg.OnCommand(RoutePage::DownloadRoute, PAGE_ROUTE);
    ASSERT_TRUE(processUntil([] { return shownMessage().startsWith("Download route is complete"); }, 30000))
        << dlg.statusMessage().text.toStdString();
    ASSERT_EQ(map->waypointCount(), count);
    for (int n = 1; n <= count; ++n) {
        const MapPoint &p = map->points()[std::size_t(n)];
        EXPECT_NEAR(p.latitude, planned[std::size_t(n - 1)].latitude, 2e-6) << n; // a ten-thousandth of a minute
        EXPECT_NEAR(p.longitude, planned[std::size_t(n - 1)].longitude, 2e-6) << n;
        EXPECT_EQ(p.altitude, 300) << n;
    }
    dlg.dataLink()->toggle(0, 0, nullptr);
}

} // namespace
