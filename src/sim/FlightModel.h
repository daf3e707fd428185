#pragma once
// A small fixed-wing aircraft: at first in a coordinated cruise circle
// (constant speed and bank, a gentle altitude wave); told to, it flies a
// route leg by leg, flies to a point and circles it, or circles where it
// is, turning at a rate a 30-degree bank allows. A battery drains with the
// current drawn, and a photo is taken every few seconds while automatic
// photo is on.

#include "VehicleState.h"

#include <ctime>
#include <random>
#include <vector>

namespace sim {

struct GeoPoint {
    double latitude = 0, longitude = 0;
    double altitude = 0; // m
};

struct FlightPlan {
    double centreLatitude = 25.0;
    double centreLongitude = 110.0;
    double radius = 400.0;       // m
    double cruiseAltitude = 200; // m
    double cruiseSpeed = 22.0;   // m/s
    double photoInterval = 5.0;  // s
};

class FlightModel {
public:
    explicit FlightModel(const FlightPlan &plan = {}, unsigned seed = 1, std::time_t startTime = std::time(nullptr));

    // Advances the flight by `dt` simulated seconds.
    void step(double dt);
    // True once after each new photo.
    bool takePhotoEvent();
    // A photo on command, at the present position.
    void takePhotoNow();

    // Flies the route from its first waypoint, leg by leg; at its end it
    // starts again when `loop`, else circles the last waypoint.
    void followRoute(const std::vector<GeoPoint> &route, bool loop);
    // Flies to the point, then circles it.
    void flyTo(const GeoPoint &target);
    // Circles where it is.
    void circleHere();
    // The point it circles at first, and returns to when told to go home.
    GeoPoint home() const;
    // Whether it still flies the circle it started in.
    bool inStartingCircle() const { return guidance_ == START_CIRCLE; }

    VehicleState &state() { return state_; }
    const VehicleState &state() const { return state_; }
    double elapsed() const { return elapsed_; }

private:
    enum Guidance { START_CIRCLE, ROUTE, ORBIT };
    void updateClock();
    // The guided flight: heading toward what guidance wants, turn-rate
    // limited, then a step along it.
    void guidedStep(double dt, double speed);
    double bearingTo(const GeoPoint &p) const;
    double distanceTo(const GeoPoint &p) const;
    void orbit(const GeoPoint &centre);

    FlightPlan plan_;
    VehicleState state_;
    std::mt19937 random_;
    std::time_t startTime_;
    double elapsed_ = 0;
    double angle_ = 0; // position on the circle, radians from north
    Guidance guidance_ = START_CIRCLE;
    std::vector<GeoPoint> route_;
    std::size_t target_ = 0; // the route's waypoint flown to
    bool loop_ = false;
    GeoPoint orbitCentre_;
    bool orbitReached_ = false; // within reach of the circle it was sent to
    double sincePhoto_ = 0;
    bool photoPending_ = false;
};

} // namespace sim
