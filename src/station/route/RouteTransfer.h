#pragma once
// The route's transfer with the aircraft, one point a command: a download
// asks for the route's size and then for each point (0, 1 .. N, 99), an
// upload announces the number of waypoints and sends them one by one. Each
// reply completes the command in flight and submits the next, so retries,
// failures and the operator's messages are the uplink's own.

#include "WaypointCodec.h"
#include "telemetry/TelemetryReceivers.h"

#include <QString>

#include <functional>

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
    // The wire form of slot k; only byte 0 (0xFF) when the slot is empty.
    virtual WaypointBytes EncodeWaypointSlot(int k) = 0;
};

class RouteTransfer : public RouteReplies {
public:
    RouteTransfer(CommandQueue &queue, DataLink &link) : queue_(queue), link_(link) {}
    void setControls(SenderDirectory *controls) { controls_ = controls; }
    void setRoute(RouteStore *route) { route_ = route; }
    // How the end of a transfer reaches the operator: caption, text.
    std::function<void(const QString &, const QString &)> showMessage;

    // The Route page's buttons (the port is open, the map ready).
    void startDownload();
    // False when there is no waypoint to send.
    bool startUpload();
    void storeRoute();

    // The replies, from the frame handler.
    void onRouteSize(int count) override;
    void onRoutePoint(int index, double latitude, double longitude, int altitude) override;
    void onUploadAccepted() override;
    void onPointStored(int index) override;

    int route_download_total() const { return route_download_total_; }
    bool route_upload_active() const { return route_upload_active_; }

private:
    // Whether the command in flight was sent by that Route page button,
    // and (when asked) whether its second byte is `k`.
    bool headFrom(int button, int k = -1) const;
    void setAcknowledged(int button, bool acknowledged);
    void requestPoint(int k);
    void uploadPoint(int k);
    void submit(int button, const QString &name, const int *bytes, int count);

    CommandQueue &queue_;
    DataLink &link_;
    SenderDirectory *controls_ = nullptr;
    RouteStore *route_ = nullptr;
    int route_download_total_ = 0;
    bool route_upload_active_ = false;
};
