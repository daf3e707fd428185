#pragma once
// A small fixed-wing aircraft in a coordinated cruise circle: constant speed
// and bank, a gentle altitude wave, a battery that drains with the current
// drawn, and a photo every few seconds while automatic photo is on.

#include "VehicleState.h"

#include <ctime>
#include <random>

namespace sim {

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
    explicit FlightModel(const FlightPlan &plan = {}, unsigned seed = 1,
                         std::time_t startTime = std::time(nullptr));

    // Advances the flight by `dt` simulated seconds.
    void step(double dt);
    // True once after each new photo.
    bool takePhotoEvent();
    // A photo on command, at the present position.
    void takePhotoNow();

    VehicleState &state() { return state_; }
    const VehicleState &state() const { return state_; }
    double elapsed() const { return elapsed_; }

private:
    void updateClock();

    FlightPlan plan_;
    VehicleState state_;
    std::mt19937 random_;
    std::time_t startTime_;
    double elapsed_ = 0;
    double angle_ = 0;          // position on the circle, radians from north
    double sincePhoto_ = 0;
    bool photoPending_ = false;
};

} // namespace sim
