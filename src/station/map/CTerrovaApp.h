#pragma once
// The station's side of the map: the map control it hosts, the two overlay
// layers it draws into, its custom tools, and the table of the points it
// has placed (return point, waypoints, parachute point, aircraft, the
// reported leg and the click-point target).

#include "route/RouteFile.h"
#include "route/RouteTransfer.h"
#include "route/SurveyPlan.h"
#include "telemetry/TelemetryReceivers.h"

#include <QPointF>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class FeatureLayer;
class MapWidget;
class QListWidget;
class QWidget;

struct MapPoint {
    int index = -1;
    double longitude = 0, latitude = 0;
    int altitude = 0;
    int symbolId = -1;
    int legId = -1;
};

// The point table's slots.
enum PointSlot : int {
    SLOT_RETURN = 0,
    SLOT_FIRST_WAYPOINT = 1,
    SLOT_LAST_WAYPOINT = 98,
    SLOT_PARACHUTE = 99,
    SLOT_AIRCRAFT = 100,  // the last fix
    SLOT_LEG_START = 101, // the leg the aircraft reports
    SLOT_LEG_END = 102,
    SLOT_CLICK_POINT = 103,
    POINT_SLOTS = 104,
};

using PointTable = std::array<MapPoint, POINT_SLOTS>;

class CTerrovaApp : public MapSink, public RouteStore {
public:
    static constexpr int RING = 511;
    static constexpr const char *DEFAULT_GEOSET = "Asia Map/ASIA.gst";
    // Fixes further apart than this start a new track segment: the link was
    // lost in between, and a straight leg across the gap would be invented.
    static constexpr qint64 TRACK_GAP_MS = 2000;

    CTerrovaApp();
    ~CTerrovaApp() override;

    // Creates the map window in `rect` of `parent` and begins opening the
    // default geoset. Returns 1, or 0 when the window cannot be made.
    int CreateMap(const QRect &rect, QWidget *parent);
    // Begins opening a geoset, whose files are read off the interface
    // thread (the map shown, if any, stays meanwhile). Once it is read: new
    // overlay layers, the custom tools, an empty point table and mapReady.
    // A failure is reported and leaves mapReady as it was. The map window's
    // geosetOpened tells when it is over.
    void OpenGeoset(const QString &path);
    // The map is ready; when not, tells the operator so first.
    bool CheckMapReady();

    int AddSymbol(int character, unsigned colour, int rotation, int labelNumber, int labelAltitude, double longitude,
                  double latitude);
    int AddLine(int attributeA, unsigned colour, int attributeB, double longitude1, double latitude1, double longitude2,
                double latitude2);
    void RemoveFeature(int &id);
    // Empties a layer, the animation layer unless told otherwise; emptying
    // the animation layer also forgets the point table.
    void ClearLayer(FeatureLayer *layer = nullptr);
    void ResetPointTable();
    void SetActiveTool(int number);
    void CentreMap(double longitude, double latitude);
    QPointF ScreenToMap(QPointF pixel) const;
    double MapDistance(double x1, double y1, double x2, double y2) const;

    // Puts a slot on the map: the return point (0), a waypoint (any other
    // index below 99: appended to the route, which numbers it itself), the
    // parachute point (99), the aircraft (100), the reported leg (101, 102),
    // the click point (103).
    void PlacePoint(int index, int altitude, double latitude, double longitude) override;
    void PlaceRoute(const std::vector<RoutePoint> &points) override;

    // The route: its waypoints are slots 1..98 and the rows of the Route
    // page's list, kept in step.
    int waypointCount() const override;
    // Moves slot `index` (0 the return point, 1..98 a waypoint, 99 the
    // parachute point) with its legs.
    void MoveWaypoint(int index, int altitude, double longitude, double latitude);
    // Removes the waypoint of list row `row`; the later ones move up a number.
    void DeleteWaypoint(int row);
    void ClearRouteList();
    // Appends the file's points; false (and told) when it cannot be read.
    // `skipped` says how many of its lines were not route points.
    bool LoadRouteFile(const QString &path, int *skipped = nullptr);
    bool SaveRouteFile(const QString &path);
    WaypointBytes EncodeWaypointSlot(int k) override;
    // Plans a survey of the rectangle (x1, y1)-(x2, y2) and appends it to
    // the route.
    SurveyPlan::Outcome PlanSurvey(int spacing, int buffer, bool vertical, double x1, double y1, double x2, double y2,
                                   int altitude);
    // The polyline tool's report: its last point becomes the next waypoint.
    // Returns the polyline's length in metres (0 when refused).
    double OnMapPolylineEvent(int tool, const QList<QPointF> &points, int altitude);
    void UpdateAircraft(double heading, int altitude, double latitude, double longitude) override;
    void SetCurrentLeg(double startLongitude, double startLatitude, double endLongitude, double endLatitude,
                       int endAltitude) override;
    void AddPhotoMark(double longitude, double latitude) override;
    bool returnPoint(double &longitude, double &latitude) const override;
    void AnimateLegArrows();
    void ClearLegArrows();
    void ClearTrack();
    // Metres spanned by the 240 pixels from x = 320 to x = 560 of the map,
    // across its middle row, where the map is true to scale both ways.
    double ScaleBarLength() const;
    // Measures the map window's corners into viewExtent.
    void measureViewExtent();

    // Longitude and latitude of the map window's top-left, then bottom-right
    // corner; all 0 until first measured. The left longitude is within
    // -180..180 and the right one counts on from it (past 180 where the
    // window shows the antimeridian).
    const std::array<double, 4> &viewExtent() const { return viewExtent_; }

    MapWidget *control() const { return control_; }
    FeatureLayer *animationLayer() const { return animationLayer_; }
    FeatureLayer *insertionLayer() const { return insertionLayer_; }

    // The Route page's waypoint list, which the route fills; it keeps its
    // rows sorted as text, which their two-digit numbers make the route's order.
    void setRouteList(QListWidget *list);
    const PointTable &points() const { return points_; }
    bool mapReady() const override { return mapReady_; }
    // The track's and the photo marks' rings: the next write position
    // (1..RING) and what each position holds.
    int trackIndex() const { return trackIndex_; }
    const std::array<int, RING> &TrackRing() const { return TrackRing_; }
    int photoIndex() const { return photoIndex_; }
    const std::array<int, RING> &PhotoRing() const { return PhotoRing_; }
    // The reported leg, and its running arrows.
    bool legValid() const { return legValid_; }
    const std::array<int, 8> &legArrows() const { return legArrows_; }
    int arrowTick() const { return arrowTick_; }
    float aircraftHeading() const { return aircraftHeading_; }
    // The next fix centres the map (set when a link opens).
    bool centreOnNextFix() const { return centreOnNextFix_; }
    void setCentreOnNextFix(bool centre) { centreOnNextFix_ = centre; }

    // Milliseconds of a monotonic clock: when each fix arrived. Tests set
    // their own.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

    // A longitude and latitude that can be a place on the earth.
    static bool isPosition(double longitude, double latitude);

    // How failures reach the operator: the main window shows a box; without
    // one they go to stderr. Arguments: text, caption.
    void setReporter(std::function<void(const QString &, const QString &)> report) { report_ = std::move(report); }

private:
    // The end of OpenGeoset.
    void geosetOpened(bool ok, const QString &error);
    void fail(const QString &text, const QString &caption);
    // A stop box with a text of the table, captioned ERROR.
    void stop(int textNumber);
    void placeWaypoint(int altitude, double latitude, double longitude);
    static QString routeRow(int n, double latitude, double longitude, int altitude);
    // Writes `id` at the ring's write position, advances it (512 wraps to 1)
    // and removes what the new position holds: 510 stay on the map.
    void addToRing(std::array<int, RING> &ring, int &position, int id);

    QPointer<MapWidget> control_;
    std::array<double, 4> viewExtent_ {};
    QListWidget *routeList_ = nullptr;
    PointTable points_;
    bool mapReady_ = false;
    int trackIndex_ = 1;
    std::array<int, RING> TrackRing_;
    int photoIndex_ = 1;
    std::array<int, RING> PhotoRing_;
    std::array<int, 8> legArrows_;
    int arrowTick_ = 0;
    bool legValid_ = false;
    int lastLegIndex_ = -1;
    bool centreOnNextFix_ = true;
    float aircraftHeading_ = 0;
    std::array<MapPoint, 2> previousLeg_ {};
    std::function<qint64()> clock_;
    std::function<void(const QString &, const QString &)> report_;
    qint64 lastFixAt_ = 0; // clock() at the last aircraft fix drawn
    FeatureLayer *animationLayer_ = nullptr;
    FeatureLayer *insertionLayer_ = nullptr;
};

// 0x00BBGGRR as the map's colours are given.
class QColor;
QColor colourFromBgr(unsigned colour);
