// The route on the map: waypoints as slots 1..98 of the point table and as
// rows of the Route page's list, their markers and legs, route files and
// survey runs.
#include "CTerrovaApp.h"

#include "FeatureLayer.h"
#include "MapWidget.h"
#include "controls/ControlIds.h"
#include "platform/RegularFile.h"
#include "text/LanguageTable.h"

#include <QFile>
#include <QListWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace {

constexpr unsigned MAGENTA = 0xFF00FF;
constexpr unsigned LEG_DARK_RED = 0x0000C0;
constexpr unsigned LEG_RED = 0x0000FF; // a leg drawn again after a move
// The same symbol-font character as the click point in MapAircraft.cpp.
constexpr int SYMBOL_WAYPOINT = 60;
// Number of the language-table text that stop shows when the route has no room for another
// waypoint.
constexpr int STRING_TOO_MANY = 10;

} // namespace

void CTerrovaApp::setRouteList(QListWidget *list)
{
    routeList_ = list;
    // Sorting by text keeps waypoint order only because routeRow pads the number to two digits:
    // "05" sorts before "12", where "5" would not.
    if (list)
        list->setSortingEnabled(true);
}

QString CTerrovaApp::routeRow(int n, double latitude, double longitude, int altitude)
{
    // Latitude comes before longitude, and the row is capped at 63 characters. Waypoint 3 at 45.5,
    // 9.25 and 120 reads "03,45.500000,9.250000,120".
    return QString::asprintf("%02d,%f,%f,%d", n, latitude, longitude, altitude).left(63);
}

void CTerrovaApp::stop(int textNumber)
{
    const LanguageTable &text = LanguageTable::instance();
    // The title is text 79 of the language table, or "ERROR" when that text is empty.
    fail(text.text(textNumber), text.text(79).isEmpty() ? QStringLiteral("ERROR") : text.text(79));
}

int CTerrovaApp::waypointCount() const
{
    // With a list, its row count is the answer. Without one, slots are counted from 1 up to the
    // first whose index is not positive, and never past the last waypoint slot.
    if (routeList_)
        return routeList_->count();
    int n = 0;
    while (n < SLOT_LAST_WAYPOINT && points_[std::size_t(n + 1)].index > 0)
        ++n;
    return n;
}

void CTerrovaApp::placeWaypoint(int altitude, double latitude, double longitude)
{
    // The waypoint is always appended as number count + 1, so the number a caller passes to
    // PlacePoint does not choose the slot.
    const int n = waypointCount() + 1;
    if (n > SLOT_LAST_WAYPOINT) {
        stop(STRING_TOO_MANY);
        return;
    }
    if (routeList_)
        routeList_->addItem(routeRow(n, latitude, longitude, altitude));
    MapPoint &previous = points_[std::size_t(n - 1)];
    int leg = -1;
    // Waypoint 1 gets no leg, because the slot before it is slot 0, outside the route. Any other
    // waypoint gets a leg only when the previous one has a marker.
    if (n > 1 && previous.symbolId > 0)
        leg = AddLine(2, LEG_DARK_RED, 1, previous.longitude, previous.latitude, longitude, latitude);
    MapPoint &slot = points_[std::size_t(n)];
    // Removes any marker the slot already holds before a new one is added.
    RemoveFeature(slot.symbolId);
    const int symbol = AddSymbol(SYMBOL_WAYPOINT, MAGENTA, 0, n, altitude, longitude, latitude);
    // Each slot keeps the leg that ends at it. MoveWaypoint and DeleteWaypoint find a waypoint's
    // incoming leg in its own slot and its outgoing leg in the next slot.
    slot = MapPoint {n, longitude, latitude, altitude, symbol, leg};
}

// d is a slot number, and the coordinates come longitude first, the reverse of PlacePoint's order.
void CTerrovaApp::MoveWaypoint(int d, int altitude, double longitude, double latitude)
{
    if (d == SLOT_RETURN || d == SLOT_PARACHUTE) {
        PlacePoint(d, altitude, latitude, longitude);
        return;
    }
    // A slot off the route, or a point that is not a place on the earth, leaves the map unchanged.
    if (d < SLOT_FIRST_WAYPOINT || d > SLOT_LAST_WAYPOINT || !isPosition(longitude, latitude))
        return; // no feature for other slots
    // Row d - 1 holds waypoint d; a row the list does not have is not written.
    if (routeList_ && d - 1 < routeList_->count())
        routeList_->item(d - 1)->setText(routeRow(d, latitude, longitude, altitude));
    MapPoint &slot = points_[std::size_t(d)];
    int leg = -1;
    const MapPoint &before = points_[std::size_t(d - 1)];
    // Both legs touching the waypoint are redrawn in LEG_RED: the incoming one kept in this slot
    // and the outgoing one kept in the next slot.
    if (d > 1 && before.symbolId > 0) {
        RemoveFeature(slot.legId);
        leg = AddLine(2, LEG_RED, 1, before.longitude, before.latitude, longitude, latitude);
    }
    // The last slot has no following waypoint, and a following slot without a marker has no leg to
    // redraw.
    if (d < SLOT_LAST_WAYPOINT) {
        MapPoint &after = points_[std::size_t(d + 1)];
        if (after.symbolId > 0) {
            RemoveFeature(after.legId);
            after.legId = AddLine(2, LEG_RED, 1, longitude, latitude, after.longitude, after.latitude);
        }
    }
    RemoveFeature(slot.symbolId);
    const int symbol = AddSymbol(SYMBOL_WAYPOINT, MAGENTA, 0, d, altitude, longitude, latitude);
    slot = MapPoint {d, longitude, latitude, altitude, symbol, leg};
}

void CTerrovaApp::DeleteWaypoint(int row)
{
    if (row < 0 || row > SLOT_LAST_WAYPOINT - 1)
        return;
    // row is the zero-based list row, so waypoint k = row + 1 is the one removed.
    const int k = row + 1;
    const int count = waypointCount();
    if (k > count)
        return;
    if (animationLayer_)
        animationLayer_->beginBatch();
    // Every feature of waypoints 1 to count is removed, and each slot from k on takes the values
    // of the slot after it. With A, B, C, D and row 1, the slots become A, C, D and the fourth is
    // emptied.
    for (int i = 1; i <= count - 1; ++i) {
        MapPoint &slot = points_[std::size_t(i)];
        RemoveFeature(slot.symbolId);
        RemoveFeature(slot.legId);
        if (i >= k) {
            const MapPoint &next = points_[std::size_t(i + 1)];
            slot.longitude = next.longitude;
            slot.latitude = next.latitude;
            slot.altitude = next.altitude;
        }
    }
    MapPoint &last = points_[std::size_t(count)];
    RemoveFeature(last.symbolId);
    RemoveFeature(last.legId);
    last = MapPoint {};
    ClearRouteList();
    // Placed again in order: rows, numbers, labels and legs follow.
    std::vector<MapPoint> kept(points_.begin() + 1, points_.begin() + count);
    // Emptying the slots (with the list cleared just above) makes waypointCount start again at
    // zero. placeWaypoint then appends A, C, D as 1, 2, 3 with fresh legs A-C and C-D.
    for (int i = 1; i <= count - 1; ++i)
        points_[std::size_t(i)] = MapPoint {};
    for (const MapPoint &p : kept)
        PlacePoint(SLOT_FIRST_WAYPOINT, p.altitude, p.latitude, p.longitude);
    // One refresh for the whole rebuild, made only when endBatch returns true.
    if (animationLayer_ && animationLayer_->endBatch())
        control_->refreshOverlays();
}

void CTerrovaApp::ClearRouteList()
{
    if (!routeList_)
        return;
    // Rows are taken from the last one down, so no row shifts under the loop. takeItem hands each
    // item back to the caller, which deletes it.
    for (int row = routeList_->count() - 1; row >= 0; --row)
        delete routeList_->takeItem(row);
}

bool CTerrovaApp::LoadRouteFile(const QString &path, int *skipped)
{
    // A route file is a few kilobytes; a larger one is not a route file.
    // Whatever the name is, the load neither waits on it nor reads without end.
    constexpr std::int64_t LIMIT = 1 << 20;
    platform::RegularFile file;
    std::string why;
    QByteArray bytes;
    char chunk[4096];
    // n starts at 1 after a good open, so the loop reads, and at -1 after a failed one. Reading
    // stops at 0 (end of file) or below 0 (a failed read).
    std::int64_t n = file.open(QFile::encodeName(path).toStdString(), LIMIT, why) ? 1 : -1;
    while (n > 0 && (n = file.read(chunk, sizeof chunk, why)) > 0)
        bytes.append(chunk, qsizetype(n));
    // A failed open and a failed read both land here; only the open failure gets the fixed
    // not-found text.
    if (n < 0) {
        fail(file.failure() == platform::RegularFile::Failure::Open ? QStringLiteral("Route File not found")
                                                                    : QString::fromStdString(why),
             QString());
        return false;
    }
    // A file that parses to nothing still returns true; the caller learns how many lines were
    // dropped through skipped.
    const RouteFileContent content = parseRouteFile(bytes);
    PlaceRoute(content.points);
    if (skipped)
        *skipped = content.skipped;
    return true;
}

void CTerrovaApp::PlaceRoute(const std::vector<RoutePoint> &points)
{
    // The waypoints past the route's 98 are left out and told once, not
    // refused one by one.
    int room = SLOT_LAST_WAYPOINT - waypointCount(), leftOut = 0;
    if (animationLayer_)
        animationLayer_->beginBatch();
    for (const RoutePoint &p : points) {
        // Thanks to short-circuit evaluation, the return point and slots from the parachute on
        // never spend room. Waypoints are appended whatever their number. With 3 waypoints already
        // and room for 95, a file of 100 waypoints leaves 5 out.
        if (p.number != SLOT_RETURN && p.number < SLOT_PARACHUTE && room-- <= 0) {
            ++leftOut;
            continue;
        }
        PlacePoint(p.number, p.altitude, p.latitude, p.longitude);
    }
    if (animationLayer_ && animationLayer_->endBatch())
        control_->refreshOverlays();
    if (leftOut > 0) {
        const LanguageTable &text = LanguageTable::instance();
        // The left-out count fills the language text's format, and the title falls back to "ERROR"
        // as in stop.
        fail(QString::asprintf(text.text(TEXT_ROUTE_WAYPOINTS_LEFT_OUT).toUtf8().constData(), leftOut),
             text.text(79).isEmpty() ? QStringLiteral("ERROR") : text.text(79));
    }
}

bool CTerrovaApp::SaveRouteFile(const QString &path)
{
    // Only a regular file, and the open never waits: a FIFO's plain open
    // would wait for a reader for ever.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat status {};
    QFile file;
    // The file is cut to zero only after fstat shows a regular file, so a device or pipe named by
    // the path is never truncated.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::ftruncate(fd, 0) != 0 ||
        !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        // After a successful open the QFile owns the descriptor and closes it; any earlier failure
        // closes it here.
        if (fd >= 0)
            ::close(fd);
        fail(QStringLiteral("Route File Created Error!"), QString());
        return false;
    }
    QByteArray bytes;
    for (int i = 1; i <= waypointCount(); ++i) {
        const MapPoint &p = points_[std::size_t(i)];
        // Waypoints are written in slot order, each with its slot number.
        bytes += routeFileLine({p.index, p.latitude, p.longitude, p.altitude});
    }
    // A short write or a failed flush counts as a failure, and the partly written file stays on
    // disk.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        fail(QStringLiteral("Route File Created Error!"), QString());
        return false;
    }
    return true;
}

WaypointBytes CTerrovaApp::EncodeWaypointSlot(int k)
{
    // The list's current row moves to k whenever k is below the parachute slot, even when the slot
    // then turns out to be empty.
    if (routeList_ && k < SLOT_PARACHUTE)
        routeList_->setCurrentRow(k);
    WaypointBytes out {};
    // A slot out of range, or one whose index is -1, comes back as all zeros with 0xFF in the
    // first byte.
    if (k < 0 || k >= POINT_SLOTS || points_[std::size_t(k)].index == -1) {
        out[0] = 0xFF;
        return out;
    }
    const MapPoint &p = points_[std::size_t(k)];
    return EncodeWaypoint(k, p.longitude, p.latitude, p.altitude);
}

SurveyPlan::Outcome CTerrovaApp::PlanSurvey(int spacing, int buffer, bool vertical, double x1, double y1, double x2,
                                            double y2, int altitude)
{
    SurveyRequest request;
    request.vertical = vertical;
    request.x1 = x1;
    request.y1 = y1;
    request.x2 = x2;
    request.y2 = y2;
    request.spacing = spacing;
    request.buffer = buffer;
    // The width is measured along the y1 row and the height along the x1 column, in MapDistance's
    // units.
    request.width = MapDistance(x1, y1, x2, y1);
    request.height = MapDistance(x1, y1, x1, y2);
    request.waypoints = waypointCount();
    const SurveyPlan plan = ::PlanSurvey(request);
    // A full route shows the message but does not stop placing: whatever points the plan holds are
    // still appended after the existing waypoints.
    if (plan.outcome == SurveyPlan::ROUTE_FULL)
        stop(STRING_TOO_MANY);
    if (animationLayer_)
        animationLayer_->beginBatch();
    for (const SurveyPoint &p : plan.points)
        PlacePoint(SLOT_FIRST_WAYPOINT, altitude, p.latitude, p.longitude);
    if (animationLayer_ && animationLayer_->endBatch())
        control_->refreshOverlays();
    return plan.outcome;
}

double CTerrovaApp::OnMapPolylineEvent(int tool, const QList<QPointF> &points, int altitude)
{
    // Only the route-by-mouse tool is handled. points is the whole line clicked so far, with
    // longitude in x and latitude in y.
    if (tool != MapTool::RouteByMouse || points.isEmpty())
        return 0;
    const int count = int(points.size());
    if (count > SLOT_LAST_WAYPOINT) {
        stop(STRING_TOO_MANY);
        return 0;
    }
    const QPointF last = points.last();
    // Only the newest point, the last in the list, is placed here.
    PlacePoint(count, altitude, last.y(), last.x());
    double total = 0;
    // Returns the length of the whole line: for three points, the distance from the first to the
    // second plus the distance from the second to the third.
    for (int i = 1; i < count; ++i)
        total += MapDistance(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y());
    return total;
}
