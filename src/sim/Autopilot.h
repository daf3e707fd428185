#pragma once
// The simulated autopilot's side of the uplink: it acknowledges every
// command, acts on the mode and option commands by changing what the
// aircraft reports and how it flies, keeps the parameters the set commands
// write and answers the reads from them, and stores a route (return point,
// up to 98 waypoints, parachute point) that it sends down point by point
// and flies in path navigation.

#include "FlightModel.h"
#include "wire/Frame.h"
#include "TelemetryFrames.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sim {

struct ParameterStore {
    std::uint8_t targetSpeed = 20;    // m/s
    unsigned targetAltitude = 200;    // m
    unsigned circleRadius = 400;      // m
    unsigned photoInterval = 5;       // s or m
    std::uint8_t cruiseThrottle = 60; // %
    unsigned photoDelay = 500;        // ms
    // Turn, altitude, throttle, route, pitch and roll control: three gains each.
    std::array<std::uint8_t, 18> gains {20, 5, 10, 30, 2, 8, 40, 6, 4, 25, 3, 9, 35, 1, 7, 33, 2, 6};
    std::uint8_t takeoffPitch = 15;    // degrees
    std::uint8_t takeoffThrottle = 80; // %
    std::uint8_t takeoffSpeed = 14;    // m/s
    std::uint8_t servoReverse = 0;     // bit per servo: aileron .. camera
    std::uint8_t mixing = 0;           // 0x00, 0x01, 0x80 or 0x81
    std::uint8_t telemetryRate = 1;    // Hz
    std::uint8_t rcRate = 50;          // Hz
    std::uint8_t installation = 2;     // 0 back, 1 left, 2 front, 3 right
    int flashWrites = 0;               // parameter storage requests
    int routeWrites = 0;               // route storage requests
};

struct StoredRoute {
    bool hasReturn = false, hasParachute = false;
    GeoPoint returnPoint, parachute;
    std::vector<GeoPoint> waypoints; // 1 .. 98
    int announced = 0;               // the count the last upload announced
};

class Autopilot {
public:
    explicit Autopilot(FlightModel &model) : model_(model) {}

    // The frames that answer one command: the acknowledgement first, then a
    // read-back where the command asks for one.
    std::vector<FrameData> onCommand(const wire::FrameBody &command);

    ParameterStore &parameters() { return store_; }
    StoredRoute &route() { return route_; }
    int commandsHandled() const { return handled_; }

private:
    void apply(std::uint8_t code, const std::uint8_t *args, int count);
    // The route's commands: uploads, the click point, the modes that fly.
    void applyRoute(std::uint8_t code, const std::uint8_t *args, int count);
    FrameData readBack(std::uint8_t code, const std::uint8_t *args, int count) const;
    // Point k of the stored route as the route-point reply carries it; no
    // frame (type 0) when nothing is stored there.
    FrameData routePoint(int k) const;
    void flyMode();

    FlightModel &model_;
    ParameterStore store_;
    StoredRoute route_;
    bool hasClickPoint_ = false;
    GeoPoint clickPoint_;
    int handled_ = 0;
};

} // namespace sim
