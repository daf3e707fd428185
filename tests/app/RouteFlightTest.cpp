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

#include <cstdio>
#include <set>

namespace {

QString shownMessage()
{
    CDlgShow *box = CDlgShow::current();
    return box && box->isVisible() ? box->messageText() : QString();
}

void writeMap()
{
    QDir().mkpath("Asia Map");
    QFile land("Asia Map/land.json");
    ASSERT_TRUE(land.open(QIODevice::WriteOnly));
    land.write(R"({"type": "Polygon", "coordinates": [[[109,24],[111,24],[111,26],[109,24]]]})");
    QFile geoset("Asia Map/ASIA.gst");
    ASSERT_TRUE(geoset.open(QIODevice::WriteOnly));
    geoset.write("name = Test\ncentre = 110 25\nscale = 200\nlayer = vector land.json\n");
}

TEST(RouteFlight, PlannedUploadedFlownAndDownloaded)
{
    ScratchFolder scratch;
    writeMap();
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
    const bool flown = processUntil(
        [&] {
            const int target = static_cast<int>(dlg.telemetry().target_waypoint);
            if (target > 0 && dlg.telemetry().mode_path_nav) {
                targets.insert(target);
                const MapPoint &end = map->points()[SLOT_LEG_END];
                if (end.index == SLOT_LEG_END &&
                    std::abs(end.latitude - planned[std::size_t(target - 1)].latitude) > 1e-5)
                    return false; // the leg follows with the next status frame
            }
            return static_cast<int>(targets.size()) == count;
        },
        90000);
    EXPECT_TRUE(flown) << targets.size() << " of " << count << " waypoints flown to";
    EXPECT_TRUE(map->legValid());

    // Cleared, then read back from the aircraft: the same points.
    dlg.OnCommand(RoutePage::Clear, PAGE_ROUTE);
    ASSERT_EQ(map->waypointCount(), 0);
    dlg.OnCommand(RoutePage::DownloadRoute, PAGE_ROUTE);
    processFor(300);
    dlg.OnCommand(RoutePage::DownloadRoute, PAGE_ROUTE); // pressed again while it runs: refused
    EXPECT_EQ(dlg.statusMessage().text, "A route download is already under way: nothing was sent.");
    ASSERT_TRUE(processUntil([] { return shownMessage().startsWith("Download route is complete"); }, 30000))
        << dlg.statusMessage().text.toStdString();
    ASSERT_EQ(map->waypointCount(), count);
    for (int n = 1; n <= count; ++n) {
        const MapPoint &p = map->points()[std::size_t(n)];
        EXPECT_NEAR(p.latitude, planned[std::size_t(n - 1)].latitude, 2e-6) << n; // a ten-thousandth of a minute
        EXPECT_NEAR(p.longitude, planned[std::size_t(n - 1)].longitude, 2e-6) << n;
        EXPECT_EQ(p.altitude, 300) << n;
    }
    // Disconnected: the instruments say NO LINK at the next tick, not two
    // seconds on.
    ASSERT_FALSE(dlg.linkHealth().stale);
    dlg.dataLink()->toggle(0, 0, nullptr);
    processFor(100);
    EXPECT_TRUE(dlg.linkHealth().stale);
    EXPECT_FALSE(dlg.linkHealth().portOpen);
}

// A link that damages one byte in twenty: most replies are lost, and now and
// then a damaged one passes its checksum. Whatever gets through, the list
// ends as the route the aircraft holds, or as it was when a download gives up.
TEST(RouteFlight, ADamagingLinkDownloadsTheUploadedRouteOrNothing)
{
    ScratchFolder scratch;
    writeMap();
    SimProcess aircraft(6, {"--corrupt", "0.05"});
    ASSERT_TRUE(aircraft.ready());
    CMapDlg dlg;
    dlg.confirmClose = [] { return true; };
    dlg.initDialog();
    dlg.dataLink()->toggle(6, 115200, &dlg.messages());
    ASSERT_TRUE(dlg.dataLink()->is_open());
    ASSERT_TRUE(processUntil([&] { return dlg.telemetry().position_valid; }, 5000));
    CTerrovaApp *map = dlg.map();
    RouteTransfer *transfer = dlg.routeTransfer();
    CommandSender *upload = dlg.controls().sender(PAGE_ROUTE, RoutePage::UploadRoute);
    ASSERT_TRUE(upload);

    std::vector<MapPoint> planned;
    for (int k = 1; k <= 3; ++k) {
        map->PlacePoint(k, 150 + 25 * k, 25.0 + 0.003 * k, 110.0 - 0.004 * k * k);
        planned.push_back(map->points()[std::size_t(k)]);
    }
    // An upload given up is sent again, as the operator would.
    bool uploaded = false;
    for (int attempt = 0; attempt < 5 && !uploaded; ++attempt) {
        dlg.OnCommand(RoutePage::UploadRoute, PAGE_ROUTE);
        ASSERT_TRUE(processUntil([&] { return dlg.commandQueue().empty() && upload->acknowledged(); }, 60000));
        uploaded = shownMessage().startsWith("Upload route is complete");
    }
    ASSERT_TRUE(uploaded);

    dlg.OnCommand(RoutePage::Clear, PAGE_ROUTE);
    int failures = 0;
    bool downloaded = false;
    while (!downloaded && failures < 12) {
        dlg.OnCommand(RoutePage::DownloadRoute, PAGE_ROUTE);
        ASSERT_TRUE(transfer->downloading());
        ASSERT_TRUE(processUntil([&] { return !transfer->downloading(); }, 90000));
        downloaded = shownMessage().startsWith("Download route is complete");
        if (!downloaded) {
            ++failures;
            EXPECT_TRUE(shownMessage().startsWith("Download route failed")) << shownMessage().toStdString();
            EXPECT_EQ(map->waypointCount(), 0); // nothing of a download given up
        }
    }
    ASSERT_TRUE(downloaded) << failures << " downloads given up";
    ASSERT_EQ(map->waypointCount(), int(planned.size()));
    for (int n = 1; n <= int(planned.size()); ++n) {
        const MapPoint &p = map->points()[std::size_t(n)];
        EXPECT_NEAR(p.latitude, planned[std::size_t(n - 1)].latitude, 2e-6) << n;
        EXPECT_NEAR(p.longitude, planned[std::size_t(n - 1)].longitude, 2e-6) << n;
        EXPECT_EQ(p.altitude, planned[std::size_t(n - 1)].altitude) << n;
    }
    std::printf("route download over a damaging link: %d given up, %d stray replies ignored\n", failures,
                transfer->strayReplies());
    dlg.dataLink()->toggle(0, 0, nullptr);
}

} // namespace
