// What the operator does on the map: the Tools page, the click point and
// the tools' finishing events.
#include "CMapDlg.h"

#include "dxui/CDlgTools.h"
#include "instruments/DistanceText.h"
#include "map/CTerrovaApp.h"
#include "terrova/MapWidget.h"
#include "text/LanguageTable.h"
#include "route/WaypointCodec.h"
#include "wire/Protocol.h"

namespace {

// Tools page buttons and the tool each selects.
// clang-format off
constexpr int TOOLS_PAGE[][2] = {
    {ToolsPage::Arrow, MapTool::Arrow},       {ToolsPage::Roaming, MapTool::Pan},
    {ToolsPage::Centre, MapTool::Centre},     {ToolsPage::ZoomIn, MapTool::ZoomIn},
    {ToolsPage::ZoomOut, MapTool::ZoomOut},   {ToolsPage::Mask, MapTool::Mask},
    {ToolsPage::Text, MapTool::Text},         {ToolsPage::Ruler, MapTool::Ruler},
    {ToolsPage::ClearPhotoPoints, MapTool::ClearPhotoPoints},
};
// clang-format on

constexpr int SYMBOL_MASK = 68;

} // namespace

void CMapDlg::OnToolsPage(int controlId)
{
    if (controlId == ToolsPage::ClearRuler) { // what the map's own tools left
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
    lastControl_ = MapTool::ClickPoint;
    if (map_->CheckMapReady())
        map_->SetActiveTool(MapTool::ClickPoint);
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
    case MapTool::ClickPoint: {
        // The click point: sent when the link is up, drawn either way.
        int altitude = 0;
        if (checkPortOpen() && tools_) {
            altitude = tools_->ReadClampedField(PAGE_ROUTE, RoutePage::AltEdit, -500, 15000);
            CommandSender *sender = controls_.sender(PAGE_CONTROL, ControlPage::SetClickPoint);
            if (sender)
                sender->setAcknowledged(false);
            const WaypointBytes w = EncodeWaypoint(SLOT_CLICK_POINT, x1, y1, altitude);
            int bytes[9] = {wire::command::CLICK_POINT};
            for (int i = 1; i <= 8; ++i)
                bytes[i] = w[std::size_t(i)];
            submit_command(sender ? sender->caption() : QString(), dataLink_.get(), sender, 9, bytes);
        }
        map_->PlacePoint(SLOT_CLICK_POINT, altitude, y1, x1);
        return;
    }
    case MapTool::MoveWaypoint:
    case MapTool::ParachutePoint:
    case MapTool::ReturnPoint:
        onRouteTool(tool, x1, y1, x2, y2); // the route's own tools prepare for themselves
        return;
    case MapTool::Ruler:
        status_.set(formatDistance(LanguageTable::instance().text(12), d));
        status_.status_refresh_pending = true;
        return;
    default:
        break;
    }
    // Every other tool puts its point into the Route page's fields.
    if (tools_) {
        tools_->setControlText(PAGE_ROUTE, RoutePage::LatEdit, QString::asprintf("%f", y1));
        tools_->setControlText(PAGE_ROUTE, RoutePage::LonEdit, QString::asprintf("%f", x1));
        tools_->ReadClampedField(PAGE_ROUTE, RoutePage::AltEdit, -500, 15000);
        tools_->ReadClampedField(PAGE_ROUTE, RoutePage::LineSpacingEdit, 1, 15000);
        tools_->ReadClampedField(PAGE_ROUTE, RoutePage::DisBufferEdit, 1, 15000);
    }
    if (tool == MapTool::Mask) // a mask mark; its id is not kept
        map_->AddSymbol(SYMBOL_MASK, 0x00FF00, 0, -1, -1000, x1, y1);
    else if (tool == MapTool::SurveyVertical || tool == MapTool::SurveyHorizontal)
        onRouteTool(tool, x1, y1, x2, y2);
}
