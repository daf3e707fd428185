/*
 * Simulates the aircraft one time step at a time. Each step() either places the aircraft on the
 * plan's starting circle directly from an angle, or calls guidedStep() to steer towards the orbit
 * or route set by orbit(), followRoute(), flyTo() or circleHere(). After that it fills the derived
 * readings (servos, battery, temperature, satellites) with Gaussian noise from a seeded generator.
 * The same seed with the same sequence of calls gives the same run. Positions use a flat-earth
 * conversion around the latitude, and photos raise a flag that takePhotoEvent() consumes once.
 */
#include "FlightModel.h"

#include <algorithm>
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
    // Targets start from the plan; step(0) then fills every reading before the first real step.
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

    // Every reading draws from random_ in a fixed order, so a seed reproduces a run only when
    // calls repeat in the same sequence.
    const double speed = plan_.cruiseSpeed + 0.3 * noise(random_);
    const double wave = std::sin(elapsed_ * 2 * PI / 40.0);
    if (guidance_ == START_CIRCLE) {
        // The angle advances by arc over radius: 20 m/s for 1 s on a 400 m circle adds 0.05 rad.
        angle_ += speed * dt / plan_.radius; // clockwise seen from above
        const double north = plan_.radius * std::cos(angle_);
        const double east = plan_.radius * std::sin(angle_);
        s.latitude = plan_.centreLatitude + north / EARTH_RADIUS * DEG;
        // East metres are divided by the cosine of latitude because degrees of longitude shrink
        // away from the equator.
        s.longitude = plan_.centreLongitude + east / (EARTH_RADIUS * std::cos(plan_.centreLatitude / DEG)) * DEG;
        // At angle 0 the aircraft is north of the centre heading 90°, east, which is clockwise.
        s.heading = std::fmod(angle_ * DEG + 90.0, 360.0);
        s.altitude = plan_.cruiseAltitude + 4.0 * wave + 0.2 * noise(random_);
        // Coordinated-turn bank is atan(v² / (g r)): 20 m/s on a 400 m circle gives atan(400 /
        // 3923), about 5.8°.
        s.roll = std::atan(speed * speed / (GRAVITY * plan_.radius)) * DEG + 0.5 * noise(random_);
        s.targetDistance = std::hypot(north, east);
    } else {
        guidedStep(dt, speed);
        s.roll += 0.5 * noise(random_);
    }
    s.groundSpeed = speed;
    s.gpsAltitude = s.altitude + 1.5 + 0.5 * noise(random_);
    s.pitch = 2.0 + 1.5 * std::cos(elapsed_ * 2 * PI / 40.0) + 0.3 * noise(random_);

    s.servoAileron = 1500 + 8 * s.roll + 5 * noise(random_);
    s.servoElevator = 1500 - 10 * (s.pitch - 2.0) + 5 * noise(random_);
    s.servoThrottle = 1600 + 60 * -wave + 5 * noise(random_);
    s.servoRudder = 1500 + 3 * s.roll + 3 * noise(random_);

    s.sideOffset = 0;
    // lround of the noise, taken modulo 2, keeps its sign, giving -1, 0 or 1, so satellites range
    // from 9 to 11.
    s.satellites = 10 + static_cast<int>(std::lround(noise(random_))) % 2;

    s.current = 8.0 + 1.5 * -wave + 0.2 * noise(random_);
    // 8 A for 1 s is 8 / 3.6, or 2.22 mAh.
    s.consumedCharge += s.current * dt / 3.6; // A over seconds to mAh
    // Voltage drops 2 V per 2200 mAh consumed, plus a sag that grows with current.
    s.battery1 = 12.6 - s.consumedCharge / 2200.0 * 2.0 - 0.05 * s.current / 8.0;
    s.battery2 = 5.0 - s.consumedCharge / 20000.0;
    s.temperature = 24.0 - s.altitude / 150.0;

    if (s.autoPhoto) {
        sincePhoto_ += dt;
        if (sincePhoto_ >= plan_.photoInterval) {
            // Subtracting rather than resetting keeps the remainder, so photos stay on schedule
            // when dt does not divide the interval.
            sincePhoto_ -= plan_.photoInterval;
            takePhotoNow();
        }
    }
    updateClock();
}

GeoPoint FlightModel::home() const { return {plan_.centreLatitude, plan_.centreLongitude, plan_.cruiseAltitude}; }

double FlightModel::bearingTo(const GeoPoint &p) const
{
    const double north = (p.latitude - state_.latitude) / DEG * EARTH_RADIUS;
    const double east = (p.longitude - state_.longitude) / DEG * EARTH_RADIUS * std::cos(state_.latitude / DEG);
    // Bearing in degrees clockwise from north, between -180 and 180.
    return std::atan2(east, north) * DEG;
}

double FlightModel::distanceTo(const GeoPoint &p) const
{
    const double north = (p.latitude - state_.latitude) / DEG * EARTH_RADIUS;
    const double east = (p.longitude - state_.longitude) / DEG * EARTH_RADIUS * std::cos(state_.latitude / DEG);
    return std::hypot(north, east);
}

void FlightModel::orbit(const GeoPoint &centre)
{
    guidance_ = ORBIT;
    orbitCentre_ = centre;
    orbitReached_ = false;
    // While orbiting the leg has no known start, only its end at the centre.
    state_.legStartKnown = false;
    state_.legEndLat = centre.latitude;
    state_.legEndLon = centre.longitude;
    state_.targetAltitude = centre.altitude;
}

void FlightModel::followRoute(const std::vector<GeoPoint> &route, bool loop)
{
    // An empty route is ignored and the current guidance stays; a non-empty route is stored and
    // its first waypoint targeted.
    if (route.empty())
        return;
    route_ = route;
    loop_ = loop;
    target_ = 0;
    guidance_ = ROUTE;
    // The first leg starts where the aircraft is.
    state_.legStartKnown = true;
    state_.legStartLat = state_.latitude;
    state_.legStartLon = state_.longitude;
}

void FlightModel::flyTo(const GeoPoint &target) { orbit(target); }

void FlightModel::circleHere()
{
    if (guidance_ == ORBIT)
        return; // already circling
    // A circle to the right of the present heading, the aircraft on it.
    const double h = (state_.heading + 90.0) / DEG;
    // The centre lies one radius along heading + 90°, so the aircraft is already on the circle;
    // orbitReached_ is set so it turns along it at once.
    GeoPoint centre {state_.latitude + plan_.radius * std::cos(h) / EARTH_RADIUS * DEG,
                     state_.longitude +
                         plan_.radius * std::sin(h) / (EARTH_RADIUS * std::cos(state_.latitude / DEG)) * DEG,
                     state_.altitude};
    orbit(centre);
    orbitReached_ = true;
}

void FlightModel::guidedStep(double dt, double speed)
{
    VehicleState &s = state_;
    double desired = s.heading;
    double targetAltitude = s.targetAltitude;
    if (guidance_ == ROUTE) {
        // A waypoint is reached within a turn's width of it.
        const double reach = std::max(60.0, speed * speed / (GRAVITY * std::tan(30.0 / DEG)));
        if (distanceTo(route_[target_]) < reach) {
            s.legStartLat = route_[target_].latitude;
            s.legStartLon = route_[target_].longitude;
            if (target_ + 1 < route_.size()) {
                ++target_;
            } else if (loop_) {
                target_ = 0;
            } else {
                // The last waypoint of a non-looping route becomes the centre of an orbit.
                orbit(route_.back());
                orbitReached_ = true;
            }
        }
    }
    // Checked again because reaching the end of a route switches guidance to an orbit.
    if (guidance_ == ROUTE) {
        const GeoPoint &t = route_[target_];
        desired = bearingTo(t);
        targetAltitude = t.altitude;
        s.targetWaypoint = static_cast<int>(target_) + 1;
        s.legEndLat = t.latitude;
        s.legEndLon = t.longitude;
        s.targetDistance = distanceTo(t);
    } else {
        // Clockwise round the centre, drawn onto the circle from in or out.
        const double d = distanceTo(orbitCentre_);
        // Once the aircraft comes within 1.2 radii, the flag stays set.
        orbitReached_ = orbitReached_ || d < plan_.radius * 1.2;
        const double toCentre = bearingTo(orbitCentre_);
        // The correction is 0 on the circle, giving the clockwise tangent. At 1.5 radii it adds
        // 45°, bending towards the centre. From 2 radii out it is clamped at 90°, which heads
        // straight in; inside the circle it bends outward.
        const double correction = std::clamp((d - plan_.radius) / plan_.radius * 90.0, -90.0, 90.0);
        desired = orbitReached_ ? toCentre - 90.0 + correction : toCentre;
        targetAltitude = orbitCentre_.altitude;
        s.targetWaypoint = 0;
        s.targetDistance = d;
    }
    s.targetAltitude = targetAltitude;

    // remainder gives the shortest turn: from 350° to 10° is +20°.
    double turn = std::remainder(desired - s.heading, 360.0);
    // The 30° bank limits the turn rate: 9.80665 × 0.577 / 20 m/s is 0.283 rad/s, about 16.2°/s.
    const double maxRate = GRAVITY * std::tan(30.0 / DEG) / speed * DEG; // degrees a second
    turn = std::clamp(turn, -maxRate * dt, maxRate * dt);
    s.heading = std::fmod(s.heading + turn + 360.0, 360.0);
    // With dt 0, as in the constructor's step, the roll is zero.
    const double rate = dt > 0 ? turn / dt / DEG : 0.0;
    s.roll = std::atan(speed * rate / GRAVITY) * DEG;

    const double h = s.heading / DEG;
    s.latitude += speed * dt * std::cos(h) / EARTH_RADIUS * DEG;
    s.longitude += speed * dt * std::sin(h) / (EARTH_RADIUS * std::cos(s.latitude / DEG)) * DEG;
    // Climb and descent are limited to 3 m/s.
    const double climb = std::clamp(targetAltitude - s.altitude, -3.0 * dt, 3.0 * dt);
    s.altitude += climb;
}

void FlightModel::takePhotoNow()
{
    state_.photoLatitude = state_.latitude;
    state_.photoLongitude = state_.longitude;
    photoPending_ = true;
}

bool FlightModel::takePhotoEvent()
{
    // True once per photo; photos taken between calls merge into one event, at the position of the
    // latest.
    const bool pending = photoPending_;
    photoPending_ = false;
    return pending;
}

void FlightModel::updateClock()
{
    // Elapsed time is truncated to whole seconds; the year is kept as two digits.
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
