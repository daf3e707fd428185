#include "FlightModel.h"

#include <cmath>

namespace sim {

namespace {

constexpr double EARTH_RADIUS = 6371000.0;
constexpr double GRAVITY = 9.80665;
constexpr double PI = 3.14159265358979323846;
constexpr double DEG = 180.0 / PI;

} // namespace

FlightModel::FlightModel(const FlightPlan &plan, unsigned seed, std::time_t startTime)
    : plan_(plan), random_(seed), startTime_(startTime)
{
    state_.targetAltitude = plan_.cruiseAltitude;
    state_.targetSpeed = plan_.cruiseSpeed;
    // Circling a point: the leg ends at the circle's centre and has no start.
    state_.legEndLat = plan_.centreLatitude;
    state_.legEndLon = plan_.centreLongitude;
    step(0);
}

void FlightModel::step(double dt)
{
    elapsed_ += dt;
    std::normal_distribution<double> noise(0.0, 1.0);
    VehicleState &s = state_;

    const double speed = plan_.cruiseSpeed + 0.3 * noise(random_);
    angle_ += speed * dt / plan_.radius; // clockwise seen from above
    const double north = plan_.radius * std::cos(angle_);
    const double east = plan_.radius * std::sin(angle_);
    s.latitude = plan_.centreLatitude + north / EARTH_RADIUS * DEG;
    s.longitude = plan_.centreLongitude +
                  east / (EARTH_RADIUS * std::cos(plan_.centreLatitude / DEG)) * DEG;
    s.heading = std::fmod(angle_ * DEG + 90.0, 360.0);
    s.groundSpeed = speed;

    const double wave = std::sin(elapsed_ * 2 * PI / 40.0);
    s.altitude = plan_.cruiseAltitude + 4.0 * wave + 0.2 * noise(random_);
    s.gpsAltitude = s.altitude + 1.5 + 0.5 * noise(random_);
    s.roll = std::atan(speed * speed / (GRAVITY * plan_.radius)) * DEG + 0.5 * noise(random_);
    s.pitch = 2.0 + 1.5 * std::cos(elapsed_ * 2 * PI / 40.0) + 0.3 * noise(random_);

    s.servoAileron = 1500 + 8 * s.roll + 5 * noise(random_);
    s.servoElevator = 1500 - 10 * (s.pitch - 2.0) + 5 * noise(random_);
    s.servoThrottle = 1600 + 60 * -wave + 5 * noise(random_);
    s.servoRudder = 1500 + 3 * s.roll + 3 * noise(random_);

    s.targetDistance = std::hypot(north, east);
    s.sideOffset = 0;
    s.satellites = 10 + static_cast<int>(std::lround(noise(random_))) % 2;

    s.current = 8.0 + 1.5 * -wave + 0.2 * noise(random_);
    s.consumedCharge += s.current * dt / 3.6; // A over seconds to mAh
    s.battery1 = 12.6 - s.consumedCharge / 2200.0 * 2.0 - 0.05 * s.current / 8.0;
    s.battery2 = 5.0 - s.consumedCharge / 20000.0;
    s.temperature = 24.0 - s.altitude / 150.0;

    if (s.autoPhoto) {
        sincePhoto_ += dt;
        if (sincePhoto_ >= plan_.photoInterval) {
            sincePhoto_ -= plan_.photoInterval;
            takePhotoNow();
        }
    }
    updateClock();
}

void FlightModel::takePhotoNow()
{
    state_.photoLatitude = state_.latitude;
    state_.photoLongitude = state_.longitude;
    photoPending_ = true;
}

bool FlightModel::takePhotoEvent()
{
    const bool pending = photoPending_;
    photoPending_ = false;
    return pending;
}

void FlightModel::updateClock()
{
    const std::time_t now = startTime_ + static_cast<std::time_t>(elapsed_);
    std::tm utc {};
    gmtime_r(&now, &utc);
    state_.hour = utc.tm_hour;
    state_.minute = utc.tm_min;
    state_.second = utc.tm_sec;
    state_.month = utc.tm_mon + 1;
    state_.day = utc.tm_mday;
    state_.year = utc.tm_year % 100;
}

} // namespace sim
