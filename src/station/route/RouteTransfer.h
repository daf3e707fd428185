#pragma once
// The route's transfer with the aircraft, one point a command: a download
// asks for the route's size and then for each point (0, 1 .. N, 99), an
// upload announces the number of waypoints and sends them one by one. Each
// reply completes the command in flight and submits the next, so retries,
// failures and the operator's messages are the uplink's own.
//
// A download takes only the reply that answers the request in flight, and
// takes it only when two readings of it agree: a checksum of eight bits
// lets a damaged frame through now and then, and a route shown wrong is
// worse than one read slowly. Its points are kept aside and placed when the
// last one is in, so a download that gives up leaves the list untouched.

#include "RouteFile.h"
#include "RouteFile.h"
#include "WaypointCodec.h"
#include "telemetry/TelemetryReceivers.h"

#include <QString>

#include <functional>
#include <vector>

class CommandQueue;
class DataLink;
class SenderDirectory;

// What the transfer needs of the route as the map object keeps it.
class RouteStore {
public:
    virtual ~RouteStore() = default;
    virtual bool mapReady() const = 0;
    virtual int waypointCount() const = 0;
    virtual void PlacePoint(int index, int altitude, double latitude, double longitude) = 0;
    // A whole route at once, in order; the map tells once of the waypoints
    // it has no room for.
    virtual void PlaceRoute(const std::vector<RoutePoint> &points)
    {
        for (const RoutePoint &p : points)
            PlacePoint(p.number, p.altitude, p.latitude, p.longitude);
    }
    // The wire form of slot k; only byte 0 (0xFF) when the slot is empty.
    virtual WaypointBytes EncodeWaypointSlot(int k) = 0;
};

class RouteTransfer : public RouteReplies {
public:
    // The most waypoints a route holds: a larger size is not an answer.
    static constexpr int MAX_WAYPOINTS = 98;

    RouteTransfer(CommandQueue &queue, DataLink &link) : queue_(queue), link_(link) {}
    void setControls(SenderDirectory *controls) { controls_ = controls; }
    void setRoute(RouteStore *route) { route_ = route; }
    // How the end of a transfer reaches the operator: caption, text.
    std::function<void(const QString &, const QString &)> showMessage;

    // The Route page's buttons (the port is open, the map ready). A second
    // download while one runs is refused: false, nothing sent.
    bool startDownload();
    // False when there is no waypoint to send.
    bool startUpload();
    void storeRoute();

    // The replies, from the frame handler.
    void onRouteSize(int count) override;
    void onRoutePoint(int index, double latitude, double longitude, int altitude) override;
    void onUploadAccepted() override;
    void onPointStored(int index) override;

    // After each turn of the retry engine: a download whose request left
    // the queue unanswered (given up, or pushed out of a full queue) ends
    // here and tells the operator which point it waited for.
    void noticeGiveUp();

    int route_download_total() const { return route_download_total_; }
    bool route_upload_active() const { return route_upload_active_; }
    bool downloading() const { return asking_ != NOT_ASKING; }
    // Download replies that answered no request in flight (another index, a
    // size while points are asked for, a repeat) and were ignored.
    int strayReplies() const { return strays_; }

private:
    static constexpr int NOT_ASKING = -2;
    static constexpr int ASKING_SIZE = -1;

    // Whether the command in flight was sent by that Route page button with
    // that command code and (when asked) `k` as its second byte.
    bool headIs(int button, int code, int k = -1) const;
    void setAcknowledged(int button, bool acknowledged);
    void requestSize();
    void requestPoint(int k);
    void uploadPoint(int k);
    void submit(int button, const QString &name, const int *bytes, int count);
    // A reading of the request in flight: true when it agrees with the one
    // before it, otherwise kept for the next to agree with.
    bool agrees(const RoutePoint &reading);
    void finishDownload();
    QString caption(int button) const;

    CommandQueue &queue_;
    DataLink &link_;
    SenderDirectory *controls_ = nullptr;
    RouteStore *route_ = nullptr;
    int route_download_total_ = 0;
    bool route_upload_active_ = false;
    int asking_ = NOT_ASKING; // the download's request in flight: the size, or a point
    bool haveReading_ = false;
    RoutePoint reading_;               // the first reading of that request
    std::vector<RoutePoint> received_; // confirmed points, placed at the end
    int strays_ = 0;
};
