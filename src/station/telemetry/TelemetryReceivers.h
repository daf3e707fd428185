#pragma once
// What the decoder hands its results to. The tool panel's pages, the map
// and the flight recorder implement these; the decoder never reaches into
// their widgets.

#include "link/CommandSender.h"
#include "wire/Frame.h"

#include <QString>

// The operator's controls on the tool panel and the main window.
class ControlSurface : public SenderDirectory {
public:
    // A mode or switch button's lit look; it redraws only when that changes.
    virtual void setLit(int page, int controlId, bool lit) = 0;
    // The same for a two-caption button: its caption follows the state.
    virtual void setLit(int page, int controlId, bool lit, const QString &textWhenSet,
                        const QString &textWhenClear) = 0;
    // A two-state label ("m" when set, "s" when clear).
    virtual void setTwoStateText(int page, int controlId, bool state) = 0;
    virtual QString controlText(int page, int controlId) const = 0;
    virtual void setControlText(int page, int controlId, const QString &text) = 0;
    virtual void setChecked(int page, int controlId, bool checked) = 0;
    virtual void selectEntry(int page, int controlId, int index) = 0;
};

class MapSink {
public:
    virtual ~MapSink() = default;
    virtual void UpdateAircraft(double heading, int altitude, double latitude, double longitude) = 0;
    virtual void SetCurrentLeg(double startLongitude, double startLatitude, double endLongitude, double endLatitude,
                               int endAltitude) = 0;
    virtual void AddPhotoMark(double longitude, double latitude) = 0;
    // The return point (slot 0 of the point table), when it is set.
    virtual bool returnPoint(double &longitude, double &latitude) const = 0;
};

// The route transfer's side of the replies.
class RouteReplies {
public:
    virtual ~RouteReplies() = default;
    virtual void onRouteSize(int count) = 0;
    virtual void onRoutePoint(int index, double latitude, double longitude, int altitude) = 0;
    virtual void onUploadAccepted() = 0;
    virtual void onPointStored(int index) = 0;
};

class FrameRecorder {
public:
    virtual ~FrameRecorder() = default;
    // One periodic frame for the open flight log, if any.
    virtual void record(const char *tag, int length, const wire::FrameBody &body) = 0;
};
