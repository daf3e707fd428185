// The route as the map object keeps it: the list's rows and the point
// table's waypoints in step, with their markers and legs; route files.
#include "map/CTerrovaApp.h"
#include "terrova/FeatureLayer.h"
#include "terrova/MapWidget.h"
#include "text/LanguageTable.h"
#include "Files.h"
#include "MapLoading.h"
#include "Pty.h"

#include <QFile>
#include <QListWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class RouteMap : public ::testing::Test {
protected:
    ScratchFolder scratch;
    QWidget main;
    QListWidget list;
    CTerrovaApp map;
    QStringList reports;
    QTemporaryDir dir;

    void SetUp() override
    {
        LanguageTable::instance().LoadLanguageTable(0, LanguageTable::ENGLISH, {});
        map.setReporter([this](const QString &text, const QString &caption) { reports << caption + "|" + text; });
        main.resize(800, 600);
        ASSERT_EQ(map.CreateMap(QRect(0, 0, 800, 600), &main), 1);
        writeFile(dir, "land.json", R"({"type": "Polygon", "coordinates": [[[110,25],[111,25],[111,26],[110,25]]]})");
        writeFile(dir, "map.gst", "name = Test\ncentre = 110.5 25.5\nscale = 200\nlayer = vector land.json\n");
        map.OpenGeoset(dir.filePath("map.gst"));
        ASSERT_TRUE(waitForMap(map.control()));
        map.setRouteList(&list);
        reports.clear();
    }
    // Waypoints appended: any index of the waypoint range selects the
    // branch that numbers them itself.
    void add(int n)
    {
        for (int i = 0; i < n; ++i)
            map.PlacePoint(SLOT_FIRST_WAYPOINT, 100 + i, 25.0 + i * 0.001, 110.0 + i * 0.001);
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i)->text();
        return out;
    }
    // Every waypoint slot in step with its row, marked and joined to the last.
    void expectInStep()
    {
        const FeatureLayer *layer = map.animationLayer();
        for (int n = 1; n <= map.waypointCount(); ++n) {
            const MapPoint &p = map.points()[std::size_t(n)];
            ASSERT_EQ(p.index, n);
            EXPECT_EQ(list.item(n - 1)->text(),
                      QString::asprintf("%02d,%f,%f,%d", n, p.latitude, p.longitude, p.altitude));
            ASSERT_NE(layer->find(p.symbolId), nullptr) << n;
            EXPECT_EQ(layer->find(p.symbolId)->label, QString::asprintf("WP:%d Alti:%d", n, p.altitude));
            if (n > 1) {
                const MapFeature *leg = layer->find(p.legId);
                ASSERT_NE(leg, nullptr) << n;
                const MapPoint &q = map.points()[std::size_t(n - 1)];
                EXPECT_EQ(leg->a, QPointF(q.longitude, q.latitude));
                EXPECT_EQ(leg->b, QPointF(p.longitude, p.latitude));
            }
        }
        if (map.waypointCount() < SLOT_LAST_WAYPOINT) {
            EXPECT_EQ(map.points()[std::size_t(map.waypointCount() + 1)].index, -1);
        }
    }
};

TEST_F(RouteMap, NinetyEightAndNoMore)
{
    add(98);
    EXPECT_EQ(map.waypointCount(), 98);
    EXPECT_TRUE(reports.isEmpty());
    add(1);
    EXPECT_EQ(map.waypointCount(), 98);
    EXPECT_EQ(reports.join('\n').toStdString(), "ERROR|Can not be more than 98 waypoints!");
    expectInStep();
}

TEST_F(RouteMap, DeletingRenumbersAndMovingRedrawsTheLegs)
{
    add(5);
    const MapPoint third = map.points()[3];
    map.DeleteWaypoint(0); // the first: every other moves up a number
    ASSERT_EQ(map.waypointCount(), 4);
    EXPECT_EQ(map.points()[2].latitude, third.latitude);
    expectInStep();
    map.DeleteWaypoint(3); // the last: only that one goes
    ASSERT_EQ(map.waypointCount(), 3);
    EXPECT_EQ(map.points()[2].latitude, third.latitude);
    expectInStep();
    map.DeleteWaypoint(97); // no such row: nothing
    EXPECT_EQ(map.waypointCount(), 3);

    map.MoveWaypoint(2, 333, 110.5, 25.5);
    EXPECT_EQ(rows()[1], "02,25.500000,110.500000,333");
    expectInStep();                        // both legs at the moved point follow it
    map.MoveWaypoint(0, 0, 110.25, 25.25); // the return point, not the route
    EXPECT_EQ(map.points()[0].longitude, 110.25);
    EXPECT_EQ(map.waypointCount(), 3);
}

TEST_F(RouteMap, FilesAppendAndRoundTrip)
{
    add(3);
    const QString saved = dir.filePath("route.wpt");
    ASSERT_TRUE(map.SaveRouteFile(saved));
    const QStringList before = rows();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("01,25.000000,110.000000,100\r\n02,25.001000,110.001000,101\r\n"));

    // Loaded into a route that already has points, the file's waypoints
    // follow them, numbered on; its number 0 moves the return point.
    writeFile(dir, "more.wpt", "50,24.5,109.5,400\r\n00,24.0,109.0,0\r\nnot a point\r\n51,24.6,109.6,410\r\n");
    int skipped = -1;
    ASSERT_TRUE(map.LoadRouteFile(dir.filePath("more.wpt"), &skipped));
    EXPECT_EQ(skipped, 1);
    ASSERT_EQ(map.waypointCount(), 5);
    EXPECT_EQ(rows()[3], "04,24.500000,109.500000,400");
    EXPECT_EQ(map.points()[0].latitude, 24.0);
    expectInStep();

    // Saved and read back into an empty route: the same rows.
    map.ClearRouteList();
    map.ClearLayer();
    ASSERT_TRUE(map.LoadRouteFile(saved));
    EXPECT_EQ(rows(), before);
    expectInStep();

    EXPECT_FALSE(map.LoadRouteFile(dir.filePath("missing.wpt")));
    EXPECT_EQ(reports.last(), "|Route File not found");
}

// What is not a regular file within a route file's size is refused at once
// with its reason, and nothing is added.
TEST_F(RouteMap, LoadRefusesWhatIsNotARouteFileAtOnce)
{
    add(2);
    const QString fifo = dir.filePath("fifo.wpt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = writeFile(dir, "huge.wpt", "01,25.0,110.0,100\r\n");
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), 64LL << 20), 0);
    const std::pair<QString, const char *> cases[] = {
        {fifo, "is not a regular file"},
        {QStringLiteral("/dev/zero"), "is not a regular file"},
        {dir.path(), "is not a regular file"},
        {huge, "is larger than"},
        {dir.filePath("missing.wpt"), "Route File not found"},
    };
    for (const auto &[path, why] : cases) {
        reports.clear();
        EXPECT_FALSE(map.LoadRouteFile(path)) << path.toStdString();
        ASSERT_EQ(reports.size(), 1) << path.toStdString();
        EXPECT_TRUE(reports[0].contains(why)) << reports[0].toStdString();
        EXPECT_EQ(map.waypointCount(), 2);
    }
}

// Saving refuses what is not a regular file at once: a FIFO's plain open
// would wait for a reader for ever, a device would swallow the route.
TEST_F(RouteMap, SaveRefusesWhatIsNotARegularFile)
{
    add(2);
    const QString fifo = dir.filePath("fifo.wpt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {fifo, QStringLiteral("/dev/null"), dir.path()}) {
        reports.clear();
        EXPECT_FALSE(map.SaveRouteFile(path)) << path.toStdString();
        EXPECT_EQ(reports, QStringList {"|Route File Created Error!"}) << path.toStdString();
    }
    // A longer file of that name is replaced whole.
    const QString path = writeFile(dir, "route.wpt", QByteArray("09,1.0,2.0,3\r\n").repeated(5));
    ASSERT_TRUE(map.SaveRouteFile(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().count('\n'), 2);
}

// Waypoints past the route's 98 are left out with one message that counts
// them, from a file as from a downloaded route; the special points still apply.
TEST_F(RouteMap, WaypointsPastTheLimitAreLeftOutWithOneMessage)
{
    const struct {
        bool download;
        int present, lines, leftOut;
    } cases[] = {{false, 0, 4819, 4721}, {false, 90, 10, 2}, {false, 0, 98, 0}, {true, 90, 98, 90}, {true, 0, 98, 0}};
    for (const auto &c : cases) {
        map.ClearRouteList();
        map.ClearLayer();
        add(c.present);
        std::vector<RoutePoint> route;
        QByteArray file;
        for (int i = 0; i < c.lines; ++i) {
            route.push_back({i % 98 + 1, 20 + i * 1e-3, 100 + i * 1e-3, i});
            file += QString::asprintf("%02d,%f,%f,%d\r\n", i % 98 + 1, 20 + i * 1e-3, 100 + i * 1e-3, i).toLatin1();
        }
        route.push_back({0, 24.0, 109.0, 0});
        file += "00,24.0,109.0,0\r\n";
        reports.clear();
        if (c.download) {
            map.PlaceRoute(route);
        } else {
            int skipped = -1;
            ASSERT_TRUE(map.LoadRouteFile(writeFile(dir, "long.wpt", file), &skipped));
            EXPECT_EQ(skipped, 0);
        }
        EXPECT_EQ(map.waypointCount(), 98);
        EXPECT_EQ(map.points()[0].latitude, 24.0);
        if (c.leftOut == 0) {
            EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(reports.size(), 1) << c.lines;
        EXPECT_EQ(
            reports[0],
            QStringLiteral("ERROR|Can not be more than 98 waypoints! %1 waypoint(s) were left out.").arg(c.leftOut));
        expectInStep();
    }
}

TEST_F(RouteMap, PolylineAndSlotsForUpload)
{
    // Each report adds its last point; the length is the polyline's.
    const QList<QPointF> line = {{110.0, 25.0}, {110.1, 25.0}, {110.1, 25.1}};
    double total = 0;
    for (int n = 1; n <= 3; ++n)
        total = map.OnMapPolylineEvent(997, line.mid(0, n), 150);
    EXPECT_EQ(map.waypointCount(), 3);
    EXPECT_NEAR(total, map.MapDistance(110.0, 25.0, 110.1, 25.0) + map.MapDistance(110.1, 25.0, 110.1, 25.1), 1e-6);
    EXPECT_EQ(map.points()[3].latitude, 25.1);
    EXPECT_EQ(map.OnMapPolylineEvent(996, line, 150), 0.0); // another tool: nothing
    expectInStep();

    // The wire form of a slot, and of an empty one.
    EXPECT_EQ(map.EncodeWaypointSlot(2), EncodeWaypoint(2, 110.1, 25.0, 150));
    EXPECT_EQ(list.currentRow(), 2); // the row after it is selected, as the upload shows its progress
    EXPECT_EQ(map.EncodeWaypointSlot(50)[0], 0xFF);
}

} // namespace
