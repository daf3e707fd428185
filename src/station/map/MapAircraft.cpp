// What the station draws while it flies: the aircraft, its track, the leg it
// reports with its running arrows, and the photo marks.
#include "CTerrovaApp.h"

#include "FeatureLayer.h"
#include "MapWidget.h"

#include <cmath>

namespace {

constexpr unsigned MAGENTA = 0xFF00FF;
constexpr unsigned GREEN = 0x00FF00;
constexpr unsigned TRACK_BLUE = 0xFF0000;
constexpr unsigned ARROW_RED = 0x0010FF;
constexpr unsigned PHOTO = 0x00FFC0;

} // namespace

void CTerrovaApp::addToRing(std::array<int, RING> &ring, int &position, int id)
{
    ring[static_cast<std::size_t>(position - 1)] = id;
    if (++position > RING)
        position = 1;
    RemoveFeature(ring[static_cast<std::size_t>(position - 1)]);
}

void CTerrovaApp::PlacePoint(int index, int altitude, double latitude, double longitude)
{
    if (index < 0 || index >= static_cast<int>(points.size()))
        return; // waypoints (and anything outside the table) are the route's
    int symbol = -1, leg = -1;
    MapPoint &slot = points[static_cast<std::size_t>(index)];
    switch (index) {
    case 0:
        RemoveFeature(slot.symbolId);
        symbol = AddSymbol(61, MAGENTA, 0, -1, -1000, longitude, latitude);
        break;
    case 99:
        RemoveFeature(slot.symbolId);
        symbol = AddSymbol(59, MAGENTA, 0, -1, -1000, longitude, latitude);
        break;
    case 100:
        if (slot.symbolId > 0) {
            leg = AddLine(4, TRACK_BLUE, 10, slot.longitude, slot.latitude, longitude, latitude);
            RemoveFeature(slot.symbolId);
        }
        symbol = AddSymbol(53, GREEN, static_cast<int>(aircraftHeading), -1, -1000, longitude, latitude);
        addToRing(TrackRing, trackIndex, leg);
        if (centreOnNextFix) {
            centreOnNextFix = false;
            CentreMap(longitude, latitude);
        }
        break;
    case 103:
        RemoveFeature(slot.symbolId);
        symbol = AddSymbol(60, MAGENTA, 0, 103, altitude, longitude, latitude);
        break;
    default:
        if (index < 99)
            return; // a waypoint: the route places those
        break;      // 101, 102: no feature
    }
    slot = MapPoint {index, longitude, latitude, altitude, symbol, leg};
}

void CTerrovaApp::UpdateAircraft(double heading, int altitude, double latitude, double longitude)
{
    aircraftHeading = static_cast<float>(heading);
    PlacePoint(100, altitude, latitude, longitude);
    const double left = viewExtent[0], top = viewExtent[1], right = viewExtent[2], bottom = viewExtent[3];
    if (longitude > right || longitude < left || latitude > top || latitude < bottom)
        CentreMap(longitude, latitude);
}

void CTerrovaApp::SetCurrentLeg(double startLongitude, double startLatitude, double endLongitude,
                                double endLatitude, int endAltitude)
{
    points[101] = MapPoint {101, startLongitude, startLatitude, 0, -1, -1};
    points[102] = MapPoint {102, endLongitude, endLatitude, endAltitude, -1, -1};
    legValid = true;
    if (startLongitude != previousLeg[0].longitude || startLatitude != previousLeg[0].latitude ||
        endLongitude != previousLeg[1].longitude || endLatitude != previousLeg[1].latitude)
        arrowTick = 0;
    previousLeg = {points[101], points[102]};
}

void CTerrovaApp::AnimateLegArrows()
{
    const MapPoint &start = points[101], &end = points[102];
    if (end.index == -1)
        return;
    const int c = arrowTick / 5;
    if (arrowTick % 5 == 0) {
        const double dx = end.longitude - start.longitude, dy = end.latitude - start.latitude;
        if (c == 0)
            for (int &arrow : legArrows)
                RemoveFeature(arrow);
        const int t = c + 1; // t eighths along the leg
        const int rotation = static_cast<int>(45 - std::atan2(dy, dx) / 3.141592653 * 180);
        legArrows[static_cast<std::size_t>(c)] =
            AddSymbol(48, ARROW_RED, rotation, -1, -1000, start.longitude + t * (dx * 0.0625) * 2,
                      start.latitude + t * (dy * 0.0625) * 2);
    }
    if (++arrowTick > 39 || end.index != lastLegIndex) {
        arrowTick = 0;
        lastLegIndex = end.index;
    }
}

void CTerrovaApp::ClearLegArrows()
{
    if (!animationLayer_)
        return;
    animationLayer_->beginBatch();
    for (int &arrow : legArrows)
        RemoveFeature(arrow);
    animationLayer_->endBatch();
    control_->refreshOverlays();
}

void CTerrovaApp::AddPhotoMark(double longitude, double latitude)
{
    addToRing(PhotoRing, photoIndex, AddSymbol(55, PHOTO, 0, -1, -1000, longitude, latitude));
}

bool CTerrovaApp::returnPoint(double &longitude, double &latitude) const
{
    if (points[0].index == -1)
        return false;
    longitude = points[0].longitude;
    latitude = points[0].latitude;
    return true;
}

void CTerrovaApp::ClearTrack()
{
    if (!animationLayer_)
        return;
    animationLayer_->beginBatch();
    trackIndex = 1;
    for (int &id : TrackRing)
        RemoveFeature(id);
    photoIndex = 1;
    for (int &id : PhotoRing)
        RemoveFeature(id);
    animationLayer_->endBatch();
    control_->refreshOverlays();
}

double CTerrovaApp::ScaleBarLength() const
{
    const QPointF a = ScreenToMap(QPointF(320, 0)), b = ScreenToMap(QPointF(560, 0));
    return MapDistance(a.x(), a.y(), b.x(), b.y());
}

void CTerrovaApp::measureViewExtent()
{
    if (!control_)
        return;
    const QPointF topLeft = ScreenToMap(QPointF(0, 0));
    const QPointF bottomRight = ScreenToMap(QPointF(control_->width(), control_->height()));
    viewExtent = {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
}
