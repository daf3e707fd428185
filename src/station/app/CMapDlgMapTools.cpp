// What the operator does on the map: the Tools page, the click point and
// the tools' finishing events.
#include "CMapDlg.h"

#include "dxui/CDlgTools.h"
#include "map/CTerrovaApp.h"
#include "terrova/MapWidget.h"
#include "text/LanguageTable.h"
#include "route/WaypointCodec.h"

namespace {

// Tools page buttons and the tool each selects.
constexpr int TOOLS_PAGE[][2] = {{1011, 1000}, {1502, 1001}, {1012, 1002}, {1013, 1003}, {1014, 1004},
                                 {1015, 994},  {1016, 1006}, {1017, 1012}, {1019, 1009}};

} // namespace

void CMapDlg::OnToolsPage(int controlId)
{
    if (controlId == 1018) { // Clear Ruler: what the map's own tools left
        map_->ClearLayer(map_->insertionLayer());
        return;
    }
    for (const auto &row : TOOLS_PAGE)
        if (row[0] == controlId) {
            if (map_->CheckMapReady())
                map_->SetActiveTool(row[1]);
            return;
        }
}

void CMapDlg::OnSetClickPoint()
{
    lastControl_ = 990;
    if (map_->CheckMapReady())
        map_->SetActiveTool(990);
}

bool CMapDlg::checkPortOpen()
{
    if (dataLink_ && dataLink_->is_open())
        return true;
    const LanguageTable &text = LanguageTable::instance();
    showStop(text.text(78), text.text(79));
    return false;
}

void CMapDlg::OnMapToolEvent(int tool, double x1, double y1, double x2, double y2)
{
    if (!map_)
        return;
    const double d = map_->MapDistance(x1, y1, x2, y2);
    switch (tool) {
    case 990: {
        // The click point: sent when the link is up, drawn either way.
        int altitude = 0;
        if (checkPortOpen() && tools_) {
            altitude = tools_->ReadClampedField(PAGE_ROUTE, 1077, -500, 15000);
            CommandSender *sender = controls_.sender(PAGE_CONTROL, 1017);
            if (sender)
                sender->setAcknowledged(false);
            const WaypointBytes w = EncodeWaypoint(103, x1, y1, altitude);
            int bytes[9] = {194};
            for (int i = 1; i <= 8; ++i)
                bytes[i] = w[std::size_t(i)];
            submit_command(sender ? sender->caption() : QString(), dataLink_.get(), sender, 9, bytes);
        }
        MapPoint &slot = map_->points[103];
        map_->RemoveFeature(slot.symbolId);
        slot = MapPoint {103, x1, y1, altitude, map_->AddSymbol(60, 0xFF00FF, 0, 103, altitude, x1, y1), -1};
        return;
    }
    case 991:
    case 995:
    case 996:
        return; // the route's own tools prepare for themselves
    case 1012:
        status_.set(formatText(LanguageTable::instance().text(12), d));
        status_.status_refresh_pending = true;
        return;
    default:
        break;
    }
    // Every other tool puts its point into the Route page's fields.
    if (tools_) {
        tools_->setControlText(PAGE_ROUTE, 1075, QString::asprintf("%f", y1));
        tools_->setControlText(PAGE_ROUTE, 1076, QString::asprintf("%f", x1));
        tools_->ReadClampedField(PAGE_ROUTE, 1077, -500, 15000);
        tools_->ReadClampedField(PAGE_ROUTE, 1080, 1, 15000);
        tools_->ReadClampedField(PAGE_ROUTE, 1081, 1, 15000);
    }
    if (tool == 994) // a mask mark; its id is not kept
        map_->AddSymbol(68, 0x00FF00, 0, -1, -1000, x1, y1);
}
