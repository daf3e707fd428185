#pragma once
// The handler of downlink frames: decodes each into the TelemetryState and
// reflects it on the operator's buttons, the map, the parameter pages, the
// uplink queue and the flight recorder.
//
// A frame shorter than the highest position its type reads is ignored (only
// frame_seen is set): a cut frame would otherwise throw zeros into the
// state, such as an aircraft at 0 N 0 E flying in RC mode.

#include "link/CommandQueue.h"
#include "wire/Frame.h"
#include "FixFilter.h"
#include "StatusMessage.h"
#include "TelemetryReceivers.h"
#include "TelemetryState.h"

#include <vector>

class DataLink;

class TelemetryDecoder {
public:
    TelemetryDecoder(TelemetryState &state, CommandQueue &queue, StatusMessage &status, DataLink &link);

    // Receivers come and go with the windows that implement them.
    void setControls(ControlSurface *controls) { controls_ = controls; }
    void setMap(MapSink *map) { map_ = map; }
    void setRecorder(FrameRecorder *recorder) { recorder_ = recorder; }
    void setRoute(RouteReplies *route) { route_ = route; }

    // The handler of message 1212. May change the body (the leg of 0xF2).
    void onFrame(wire::FrameBody &body);

    // The shortest frame (its length byte) that carries every position the
    // type reads; 0 for types the station does not decode.
    static int minimumLength(std::uint8_t type);

    // Frames set aside because the place they report cannot be right (a
    // damage the checksum missed): navigation frames and photo marks.
    std::int64_t rejectedFrames() const { return fixes_.rejected(); }

private:
    // A navigation frame with a fix is taken whole or set aside whole: a
    // frame whose position was damaged may be damaged anywhere.
    void navigation(const wire::FrameBody &b);
    void applyNavigation(const wire::FrameBody &b);
    void status(wire::FrameBody &b);
    void attitude(const wire::FrameBody &b);
    void photo(const wire::FrameBody &b);
    void acknowledgement(const wire::FrameBody &b);
    void gyroTest(const wire::FrameBody &b);
    void flightParameters(const wire::FrameBody &b);
    void controlParameters(const wire::FrameBody &b);
    void servoReverse(const wire::FrameBody &b);
    void mixing(const wire::FrameBody &b);
    void routeSize(const wire::FrameBody &b);
    void routePoint(const wire::FrameBody &b);

    TelemetryState &state_;
    CommandQueue &queue_;
    StatusMessage &status_;
    DataLink &link_;
    ControlSurface *controls_ = nullptr;
    MapSink *map_ = nullptr;
    FrameRecorder *recorder_ = nullptr;
    RouteReplies *route_ = nullptr;
    FixFilter fixes_;
    std::vector<wire::FrameBody> heldFixes_; // waiting for the fixes after them
};
