/*
 * Hosts the map widget and draws the station's features into its overlay layers. CreateMap makes
 * the widget and starts an asynchronous geoset open; the widget's geosetOpened signal then
 * rebuilds both layers, defines the custom tools, empties the point table and sets mapReady_.
 * Until then animationLayer_ is null and the drawing calls do nothing. AddSymbol and AddLine
 * return feature ids that RemoveFeature takes back, and failures go through fail to the reporter
 * or stderr.
 */
#include "CTerrovaApp.h"

#include "controls/ControlIds.h"
#include "text/LanguageTable.h"
#include "terrova/MapWidget.h"

#include <QColor>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// The custom tools, in the order they are defined: (number, kind).
// clang-format off
constexpr int CUSTOM_TOOLS[][2] = {
    {MapTool::Spare999, 0},       {MapTool::Spare998, 1},         {MapTool::RouteByMouse, 4},
    {MapTool::ReturnPoint, 0},    {MapTool::ParachutePoint, 0},   {MapTool::Mask, 0},
    {MapTool::SurveyHorizontal, 3}, {MapTool::SurveyVertical, 3}, {MapTool::MoveWaypoint, 0},
    {MapTool::ClickPoint, 0},
};
// clang-format on

} // namespace

// 0x0000FF00 gives red 0, green 255, blue 0, and 0x000000FF gives pure red; the top byte is
// ignored.
QColor colourFromBgr(unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

CTerrovaApp::CTerrovaApp()
    : clock_([] {
          return qint64(
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count());
      })
{
    // -1 marks an empty ring position or arrow, and an index of -1 marks no previous leg.
    TrackRing_.fill(-1);
    PhotoRing_.fill(-1);
    legArrows_.fill(-1);
    previousLeg_[0].index = previousLeg_[1].index = -1;
}

// control_ is a QPointer, so data() is null once the parent has deleted the widget, and deleting
// null does nothing.
CTerrovaApp::~CTerrovaApp() { delete control_.data(); }

void CTerrovaApp::fail(const QString &text, const QString &caption)
{
    if (report_)
        report_(text, caption);
    else
        std::fprintf(stderr, "Corvane: %s\n", qPrintable(text));
}

int CTerrovaApp::CreateMap(const QRect &rect, QWidget *parent)
{
    control_ = new MapWidget(parent);
    control_->setObjectName(QString::number(MainWindow::Window));
    control_->setGeometry(rect);
    control_->show();
    // The right button always goes back to panning.
    QObject::connect(control_, &MapWidget::mouseReleased, [this](Qt::MouseButton button, double, double) {
        if (button == Qt::RightButton)
            SetActiveTool(MapWidget::TOOL_PAN);
    });
    // Connected before the open begins, so its completion cannot be missed.
    QObject::connect(control_, &MapWidget::geosetOpened,
                     [this](bool ok, const QString &error) { geosetOpened(ok, error); });
    OpenGeoset(QString::fromLatin1(DEFAULT_GEOSET));
    return 1;
}

void CTerrovaApp::OpenGeoset(const QString &path)
{
    // A large map takes seconds to read: the window stays live meanwhile,
    // and the map is ready once its layers are there.
    if (control_)
        control_->beginOpenGeoset(path);
}

void CTerrovaApp::geosetOpened(bool ok, const QString &error)
{
    // A failed open leaves the earlier layers, tools and mapReady_ as they were.
    if (!ok) {
        fail(error, QStringLiteral("Terrova"));
        return;
    }
    // The table is emptied first, since the ids it holds belong to the layers about to be removed.
    ResetPointTable();
    control_->clearOverlays();
    animationLayer_ = control_->addOverlayLayer(QStringLiteral("AnimationLayer"));
    insertionLayer_ = control_->addOverlayLayer(QStringLiteral("InsertionLayer"));
    control_->setInsertionLayer(insertionLayer_);
    for (const auto &tool : CUSTOM_TOOLS)
        control_->defineTool(tool[0], tool[1]);
    mapReady_ = true;
}

bool CTerrovaApp::CheckMapReady()
{
    if (!mapReady_) {
        const LanguageTable &text = LanguageTable::instance();
        // Texts 83 and 79 of the language table, with built-in fallbacks when a text is empty.
        fail(text.text(83).isEmpty() ? QStringLiteral("Please Open Map First!!") : text.text(83),
             text.text(79).isEmpty() ? QStringLiteral("ERROR") : text.text(79));
    }
    return mapReady_;
}

int CTerrovaApp::AddSymbol(int character, unsigned colour, int rotation, int labelNumber, int labelAltitude,
                           double longitude, double latitude)
{
    // Without a map this returns 0, while AddLine returns -1.
    if (!animationLayer_)
        return 0;
    MapFeature f;
    f.kind = MapFeature::SYMBOL;
    f.symbol = character;
    f.colour = colourFromBgr(colour);
    f.rotation = rotation;
    f.a = QPointF(longitude, latitude);
    // Only a positive labelNumber gets a label: 3 and 150 give "WP:3 Alti:150", cut to 127
    // characters.
    if (labelNumber > 0)
        f.label = QString::asprintf("WP:%d Alti:%d", labelNumber, labelAltitude).left(127);
    const int id = animationLayer_->insert(f).id;
    control_->refreshOverlays();
    return id;
}

int CTerrovaApp::AddLine(int attributeA, unsigned colour, int attributeB, double longitude1, double latitude1,
                         double longitude2, double latitude2)
{
    if (!animationLayer_)
        return -1;
    MapFeature f;
    f.kind = MapFeature::LINE;
    f.colour = colourFromBgr(colour);
    // The two attributes are the line's width and its style.
    f.width = attributeA;
    // Style 1 is drawn as style 0; any other value passes unchanged.
    f.style = attributeB == 1 ? 0 : attributeB;
    f.a = QPointF(longitude1, latitude1);
    f.b = QPointF(longitude2, latitude2);
    const int id = animationLayer_->insert(f).id;
    control_->refreshOverlays();
    return id;
}

void CTerrovaApp::RemoveFeature(int &id)
{
    if (id > -1 && animationLayer_) {
        animationLayer_->remove(id);
        control_->refreshOverlays();
    }
    // The caller's id becomes -1 whether or not anything was removed, so a second call does
    // nothing.
    id = -1;
}

void CTerrovaApp::ClearLayer(FeatureLayer *layer)
{
    if (!layer)
        layer = animationLayer_;
    if (!layer)
        return;
    layer->beginBatch();
    // Only emptying the animation layer forgets the points_ drawn there.
    // Clearing the rulers leaves the route, the aircraft and its track as
    // they are, so the next waypoint still joins its predecessor.
    if (layer == animationLayer_)
        ResetPointTable();
    // Removal works by each feature's key from a snapshot taken before the first removal.
    for (const MapFeature &f : layer->snapshot())
        layer->remove(f.key);
    layer->endBatch();
    control_->refreshOverlays();
}

void CTerrovaApp::ResetPointTable()
{
    // The track's write position restarts at 1; PhotoRing_ and photoIndex_ are left as they are.
    points_.fill(MapPoint {});
    trackIndex_ = 1;
    TrackRing_.fill(-1);
    legArrows_.fill(-1);
}

void CTerrovaApp::SetActiveTool(int number)
{
    if (control_)
        control_->setActiveTool(number);
}

void CTerrovaApp::CentreMap(double longitude, double latitude)
{
    if (control_)
        control_->setCentre(longitude, latitude);
}

// Gives (0, 0) when the widget is gone.
QPointF CTerrovaApp::ScreenToMap(QPointF pixel) const { return control_ ? control_->screenToMap(pixel) : QPointF(); }

double CTerrovaApp::MapDistance(double x1, double y1, double x2, double y2) const
{
    // Static in the widget, so it works before any map is open.
    return MapWidget::mapDistance(x1, y1, x2, y2);
}
