// What the station draws while it flies: the aircraft, its track, the leg it
// reports with its running arrows, and the photo marks.
#include "CTerrovaApp.h"

#include "terrova/FeatureLayer.h"
#include "terrova/MapWidget.h"

#include <cmath>

namespace {

constexpr unsigned MAGENTA = 0xFF00FF;
constexpr unsigned GREEN = 0x00FF00;
constexpr unsigned TRACK_BLUE = 0xFF0000;
constexpr unsigned ARROW_RED = 0x0010FF;
constexpr unsigned PHOTO = 0x00FFC0;

// Characters of the map's symbol font.
constexpr int SYMBOL_ARROW = 48;
constexpr int SYMBOL_AIRCRAFT = 53;
constexpr int SYMBOL_PHOTO = 55;
constexpr int SYMBOL_PARACHUTE = 59;
constexpr int SYMBOL_CLICK_POINT = 60;
constexpr int SYMBOL_RETURN = 61;

} // namespace

void CTerrovaApp::addToRing(std::array<int, RING> &ring, int &position, int id)
{
    ring[static_cast<std::size_t>(position - 1)] = id;
    if (++position > RING)
        position = 1;
    RemoveFeature(ring[static_cast<std::size_t>(position - 1)]);
}

bool CTerrovaApp::isPosition(double longitude, double latitude)
{
    return std::isfinite(longitude) && std::isfinite(latitude) && std::abs(longitude) <= 180 &&
           std::abs(latitude) <= 90;
}

void CTerrovaApp::PlacePoint(int index, int altitude, double latitude, double longitude)
{
    // A damaged frame can pass its checksum: what is not a place on the
    // earth is not drawn, and leaves the slot as it was.
    if (index >= POINT_SLOTS || !isPosition(longitude, latitude))
        return;
    if (index != SLOT_RETURN && index < SLOT_PARACHUTE) {
        placeWaypoint(altitude, latitude, longitude); // numbered by the route itself
        return;
    }
    int symbol = -1, leg = -1;
    MapPoint &slot = points_[static_cast<std::size_t>(index)];
    switch (index) {
    case SLOT_RETURN:
        RemoveFeature(slot.symbolId);
        symbol = AddSymbol(SYMBOL_RETURN, MAGENTA, 0, -1, -1000, longitude, latitude);
        break;
    case SLOT_PARACHUTE:
        RemoveFeature(slot.symbolId);
        symbol = AddSymbol(SYMBOL_PARACHUTE, MAGENTA, 0, -1, -1000, longitude, latitude);
        break;
    case SLOT_AIRCRAFT: {
        const qint64 now = clock_();
        const int rotation = static_cast<int>(aircraftHeading_);
        const bool drawn = slot.symbolId > 0;
        const bool moved = !drawn || longitude != slot.longitude || latitude != slot.latitude;
        if (drawn && !moved && animationLayer_ && animationLayer_->find(slot.symbolId) &&
            animationLayer_->find(slot.symbolId)->rotation == rotation) {
            // The same fix again (on the ground, say): nothing to draw, and
            // no empty leg to push a real one out of the track.
            symbol = slot.symbolId;
            leg = slot.legId;
        } else {
            // After a gap (a reconnection, a lost link) the track starts a
            // new segment: no leg joins the fixes either side of it.
            if (drawn && moved && now - lastFixAt_ <= TRACK_GAP_MS)
                leg = AddLine(4, TRACK_BLUE, 10, slot.longitude, slot.latitude, longitude, latitude);
            RemoveFeature(slot.symbolId);
            symbol = AddSymbol(SYMBOL_AIRCRAFT, GREEN, rotation, -1, -1000, longitude, latitude);
            if (moved) // turning on the spot adds no point to the track
                addToRing(TrackRing_, trackIndex_, leg);
        }
        lastFixAt_ = now;
        if (centreOnNextFix_) {
            centreOnNextFix_ = false;
            CentreMap(longitude, latitude);
        }
        break;
    }
    case SLOT_CLICK_POINT:
        RemoveFeature(slot.symbolId);
        symbol = AddSymbol(SYMBOL_CLICK_POINT, MAGENTA, 0, SLOT_CLICK_POINT, altitude, longitude, latitude);
        break;
    default:
        break; // the reported leg's ends: no feature
    }
    slot = MapPoint {index, longitude, latitude, altitude, symbol, leg};
}

void CTerrovaApp::UpdateAircraft(double heading, int altitude, double latitude, double longitude)
{
    // Not a position: not drawn, not followed, not a point of the track.
    if (!isPosition(longitude, latitude))
        return;
    aircraftHeading_ = static_cast<float>(std::isfinite(heading) ? heading : 0.0);
    PlacePoint(SLOT_AIRCRAFT, altitude, latitude, longitude);
    // Follow: the extent's right edge counts on from its left one, past 180
    // when the window shows the antimeridian.
    const double left = viewExtent_[0], top = viewExtent_[1], right = viewExtent_[2], bottom = viewExtent_[3];
    const double east = left + std::fmod(std::fmod(longitude - left, 360.0) + 360.0, 360.0);
    if (east > right || latitude > top || latitude < bottom)
        CentreMap(longitude, latitude);
}

void CTerrovaApp::SetCurrentLeg(double startLongitude, double startLatitude, double endLongitude, double endLatitude,
                                int endAltitude)
{
    if (!isPosition(startLongitude, startLatitude) || !isPosition(endLongitude, endLatitude))
        return; // arrows along a leg to nowhere would cross the map
    points_[SLOT_LEG_START] = MapPoint {SLOT_LEG_START, startLongitude, startLatitude, 0, -1, -1};
    points_[SLOT_LEG_END] = MapPoint {SLOT_LEG_END, endLongitude, endLatitude, endAltitude, -1, -1};
    legValid_ = true;
    if (startLongitude != previousLeg_[0].longitude || startLatitude != previousLeg_[0].latitude ||
        endLongitude != previousLeg_[1].longitude || endLatitude != previousLeg_[1].latitude)
        arrowTick_ = 0;
    previousLeg_ = {points_[SLOT_LEG_START], points_[SLOT_LEG_END]};
}

void CTerrovaApp::AnimateLegArrows()
{
    const MapPoint &start = points_[SLOT_LEG_START], &end = points_[SLOT_LEG_END];
    if (end.index == -1)
        return;
    const int c = arrowTick_ / 5;
    if (arrowTick_ % 5 == 0) {
        const double dx = end.longitude - start.longitude, dy = end.latitude - start.latitude;
        if (c == 0)
            for (int &arrow : legArrows_)
                RemoveFeature(arrow);
        const int t = c + 1; // t eighths along the leg
        const int rotation = static_cast<int>(45 - std::atan2(dy, dx) / 3.141592653 * 180);
        legArrows_[static_cast<std::size_t>(c)] =
            AddSymbol(SYMBOL_ARROW, ARROW_RED, rotation, -1, -1000, start.longitude + t * (dx * 0.0625) * 2,
                      start.latitude + t * (dy * 0.0625) * 2);
    }
    if (++arrowTick_ > 39 || end.index != lastLegIndex_) {
        arrowTick_ = 0;
        lastLegIndex_ = end.index;
    }
}

void CTerrovaApp::ClearLegArrows()
{
    if (!animationLayer_)
        return;
    animationLayer_->beginBatch();
    for (int &arrow : legArrows_)
        RemoveFeature(arrow);
    animationLayer_->endBatch();
    control_->refreshOverlays();
}

void CTerrovaApp::AddPhotoMark(double longitude, double latitude)
{
    if (!isPosition(longitude, latitude))
        return;
    addToRing(PhotoRing_, photoIndex_, AddSymbol(SYMBOL_PHOTO, PHOTO, 0, -1, -1000, longitude, latitude));
}

bool CTerrovaApp::returnPoint(double &longitude, double &latitude) const
{
    if (points_[0].index == -1)
        return false;
    longitude = points_[0].longitude;
    latitude = points_[0].latitude;
    return true;
}

void CTerrovaApp::ClearTrack()
{
    if (!animationLayer_)
        return;
    animationLayer_->beginBatch();
    trackIndex_ = 1;
    for (int &id : TrackRing_)
        RemoveFeature(id);
    photoIndex_ = 1;
    for (int &id : PhotoRing_)
        RemoveFeature(id);
    animationLayer_->endBatch();
    control_->refreshOverlays();
}

double CTerrovaApp::ScaleBarLength() const
{
    // Measured along the top row the bar would read nothing at the world
    // view, whose top row is the pole.
    const double row = control_ ? control_->height() / 2.0 : 0;
    const QPointF a = ScreenToMap(QPointF(320, row)), b = ScreenToMap(QPointF(560, row));
    return MapDistance(a.x(), a.y(), b.x(), b.y());
}

void CTerrovaApp::measureViewExtent()
{
    if (!control_)
        return;
    const QPointF topLeft = ScreenToMap(QPointF(0, 0));
    const QPointF bottomRight = ScreenToMap(QPointF(control_->width(), control_->height()));
    const QTransform toMap = control_->view().transform().inverted();
    const double span = toMap.map(QPointF(control_->width(), 0)).x() - toMap.map(QPointF(0, 0)).x();
    viewExtent_ = {topLeft.x(), topLeft.y(), topLeft.x() + span, bottomRight.y()};
}
