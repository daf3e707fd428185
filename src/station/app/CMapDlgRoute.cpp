// The Route page: the waypoint list, planning on the map, route files,
// survey planning and route transfer with the aircraft.
#include "CMapDlg.h"

#include "dxui/CButtonDx.h"
#include "dxui/CDlgTools.h"
#include "instruments/DistanceText.h"
#include "map/CTerrovaApp.h"
#include "route/WaypointCodec.h"
#include "terrova/MapWidget.h"
#include "text/LanguageTable.h"
#include "wire/Protocol.h"

#include <QListWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// Indexes into LanguageTable::text for the status and stop messages of this page.
constexpr int STRING_SUCCESS = 0;
constexpr int STRING_TOO_MANY = 10;
constexpr int STRING_TOTAL_DISTANCE = 13;

// A number as the station reads an entry: its first 31 characters, a
// leading real number, 0 when there is none.
double readRealNumber(const QString &text)
{
    // Characters outside Latin-1 become '?', and strtod stops at the first character that is not
    // part of a number, so "45.25N" reads as 45.25.
    const QByteArray bytes = text.left(31).toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

} // namespace

// Nothing is done unless the map is ready, which reports -1. Every handled control reports 0.
platform::LResult CMapDlg::OnRoutePage(int controlId)
{
    if (!map_->CheckMapReady())
        return -1;
    const LanguageTable &text = LanguageTable::instance();
    auto *list = tools_ ? qobject_cast<QListWidget *>(tools_->control(PAGE_ROUTE, RoutePage::WaypointList)) : nullptr;
    // -1 when there is no list or no row is selected.
    const int selected = list ? list->currentRow() : -1;
    // The three entries of a point, as Add and Edit read them.
    auto entry = [this](double &latitude, double &longitude, int &altitude) {
        latitude = readRealNumber(tools_->controlText(PAGE_ROUTE, RoutePage::LatEdit));
        longitude = readRealNumber(tools_->controlText(PAGE_ROUTE, RoutePage::LonEdit));
        altitude = readWholeNumber(tools_->controlText(PAGE_ROUTE, RoutePage::AltEdit).left(31));
        if (CTerrovaApp::isPosition(longitude, latitude))
            return true;
        showStop(LanguageTable::instance().text(TEXT_NOT_A_POSITION), LanguageTable::instance().text(79));
        return false;
    };
    double latitude = 0, longitude = 0;
    int altitude = 0;
    switch (controlId) {
    case RoutePage::Add:
        // This refuses once the count reaches SLOT_LAST_WAYPOINT. At SLOT_LAST_WAYPOINT - 1 points
        // the new one still fits as number SLOT_LAST_WAYPOINT.
        if (map_->waypointCount() > SLOT_LAST_WAYPOINT - 1)
            showStop(text.text(STRING_TOO_MANY), text.text(79));
        else if (tools_ && entry(latitude, longitude, altitude))
            map_->PlacePoint(map_->waypointCount() + 1, altitude, latitude, longitude);
        return 0;
    case RoutePage::Edit:
        if (selected >= 0 && tools_ && entry(latitude, longitude, altitude)) {
            // List rows start at 0 and waypoints at 1, so row 2 moves waypoint 3. MoveWaypoint
            // takes longitude before latitude. The row is selected again after the move.
            map_->MoveWaypoint(selected + 1, altitude, longitude, latitude);
            list->setCurrentRow(selected);
        }
        return 0;
    case RoutePage::Delete:
        if (selected >= 0)
            map_->DeleteWaypoint(selected);
        return 0;
    case RoutePage::MousePlan:
        map_->SetActiveTool(MapTool::RouteByMouse);
        return 0;
    case RoutePage::EndPlan:
        map_->SetActiveTool(MapTool::Pan);
        return 0;
    case RoutePage::Clear:
        map_->ClearRouteList();
        map_->ClearLayer();
        return 0;
    case RoutePage::OpenRouteFile:
    case RoutePage::SaveRouteFile: {
        const bool open = controlId == RoutePage::OpenRouteFile;
        const QString path = chooseFile(open ? chooseRouteToOpen : chooseRouteToSave);
        int skipped = 0;
        // Only LoadRouteFile sets skipped, so saving never shows the message. Loading shows it
        // only when the load succeeds and at least one line was skipped.
        if (!path.isEmpty() && (open ? map_->LoadRouteFile(path, &skipped) : map_->SaveRouteFile(path)) && skipped > 0)
            showStop(QString::asprintf(text.text(TEXT_ROUTE_LINES_SKIPPED).toUtf8().constData(), skipped),
                     text.text(82));
        // Whatever the dialog's outcome, as the station has always said.
        CButtonDx *button = tools_ ? tools_->button(PAGE_ROUTE, controlId) : nullptr;
        // The status line uses the button's text, so it names whichever of Open or Save was
        // pressed.
        status_.set(formatText(text.text(STRING_SUCCESS), button ? button->text() : QString()));
        status_.status_refresh_pending = true;
        return 0;
    }
    case RoutePage::ReturnPoint:
        map_->SetActiveTool(MapTool::ReturnPoint);
        return 0;
    case RoutePage::DescendPoint:
        map_->SetActiveTool(MapTool::ParachutePoint);
        return 0;
    case RoutePage::SurveyVertical:
        map_->SetActiveTool(MapTool::SurveyVertical);
        return 0;
    case RoutePage::SurveyHorizontal:
        map_->SetActiveTool(MapTool::SurveyHorizontal);
        return 0;
    case RoutePage::DownloadRoute:
        // A download that does not start is reported as one already running.
        if (checkPortOpen() && !route_->startDownload()) {
            status_.set(text.text(TEXT_DOWNLOAD_RUNNING));
            status_.status_refresh_pending = true;
        }
        return 0;
    case RoutePage::UploadRoute:
        if (checkPortOpen())
            route_->startUpload();
        return 0;
    case RoutePage::Storage:
        if (checkPortOpen())
            route_->storeRoute();
        return 0;
    case RoutePage::ListSelected: {
        // The selected row's point into the entries.
        const QString row = list && list->currentItem() ? list->currentItem()->text() : QString();
        int number = 0;
        if (!row.isEmpty() && tools_ &&
            std::sscanf(row.toLatin1().constData(), "%d,%lf,%lf,%d", &number, &latitude, &longitude, &altitude) == 4) {
            tools_->setControlText(PAGE_ROUTE, RoutePage::LatEdit, QString::asprintf("%lf", latitude));
            tools_->setControlText(PAGE_ROUTE, RoutePage::LonEdit, QString::asprintf("%lf", longitude));
            tools_->setControlText(PAGE_ROUTE, RoutePage::AltEdit, QString::asprintf("%d", altitude));
        }
        return 0;
    }
    case RoutePage::ListDoubleClicked:
        // Double-clicking a row arms the move tool, and its finishing event comes back through
        // onRouteTool.
        map_->SetActiveTool(MapTool::MoveWaypoint);
        return 0;
    default:
        return 0; // UPLD SELD and the rest: nothing
    }
}

void CMapDlg::onRouteTool(int tool, double x1, double y1, double x2, double y2)
{
    if (!tools_)
        return;
    switch (tool) {
    case MapTool::MoveWaypoint: {
        tools_->setControlText(PAGE_ROUTE, RoutePage::LatEdit, QString::asprintf("%f", y1));
        tools_->setControlText(PAGE_ROUTE, RoutePage::LonEdit, QString::asprintf("%f", x1));
        const int altitude = tools_->ReadClampedField(PAGE_ROUTE, RoutePage::AltEdit, -500, 15000);
        auto *list = qobject_cast<QListWidget *>(tools_->control(PAGE_ROUTE, RoutePage::WaypointList));
        // A selected row 2 moves waypoint 3.
        const int d = list ? list->currentRow() + 1 : 0; // no row selected: the return point
        // x1 is the longitude and y1 the latitude, in MoveWaypoint's order.
        map_->MoveWaypoint(d, altitude, x1, y1);
        if (list && d > 0)
            list->setCurrentRow(d - 1);
        return;
    }
    case MapTool::ReturnPoint:
    case MapTool::ParachutePoint: {
        // Sent at once when the link is up; drawn either way.
        const bool home = tool == MapTool::ReturnPoint;
        const int slot = home ? SLOT_RETURN : SLOT_PARACHUTE;
        // checkPortOpen shows its own stop message when the port is closed, and the point is still
        // placed below.
        if (checkPortOpen()) {
            CommandSender *sender =
                controls_.sender(PAGE_ROUTE, home ? RoutePage::ReturnPoint : RoutePage::DescendPoint);
            if (sender)
                sender->setAcknowledged(false);
            const WaypointBytes w = EncodeWaypoint(slot, x1, y1, 0);
            // The command code comes first and the encoded waypoint starts at index 1. Entries
            // past the waypoint stay 0, and all 12 are submitted.
            int bytes[12] = {wire::command::ROUTE_POINT};
            for (std::size_t i = 0; i < w.size(); ++i)
                bytes[i + 1] = w[i];
            submit_command(sender ? sender->caption() : QString(), dataLink_.get(), sender, 12, bytes);
        }
        // The point is drawn at altitude 0, the same altitude that is encoded.
        map_->PlacePoint(slot, 0, y1, x1);
        return;
    }
    case MapTool::SurveyVertical:
    case MapTool::SurveyHorizontal: {
        // The entries were read and limited as for every such tool.
        const int altitude = readWholeNumber(tools_->controlText(PAGE_ROUTE, RoutePage::AltEdit));
        const int spacing = readWholeNumber(tools_->controlText(PAGE_ROUTE, RoutePage::LineSpacingEdit));
        const int buffer = readWholeNumber(tools_->controlText(PAGE_ROUTE, RoutePage::DisBufferEdit));
        map_->PlanSurvey(spacing, buffer, tool == MapTool::SurveyVertical, x1, y1, x2, y2, altitude);
        return;
    }
    default:
        return;
    }
}

void CMapDlg::OnMapPolylineEvent(int tool, const QList<QPointF> &points)
{
    if (!map_ || !tools_)
        return;
    // The altitude field is read with ReadClampedField, limited to 0 to 9000, before the tool is
    // checked, so this happens for every polyline tool.
    const int altitude = tools_->ReadClampedField(PAGE_ROUTE, RoutePage::AltEdit, 0, 9000);
    if (tool != MapTool::RouteByMouse)
        return;
    // The map turns the drawn points into the route and returns its total length, which the status
    // line then shows.
    const double total = map_->OnMapPolylineEvent(tool, points, altitude);
    status_.set(formatDistance(LanguageTable::instance().text(STRING_TOTAL_DISTANCE), total));
    status_.status_refresh_pending = true;
}
