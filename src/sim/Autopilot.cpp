/*
 * Answers each uplink command frame for the simulator. Every command runs through apply(), then
 * applyRoute(), then readBack(). apply() writes modes and options into the flight model's vehicle
 * state and values into the parameter store. applyRoute() keeps the stored route and click point
 * up to date and retargets the flight model through flyMode(). readBack() builds the optional
 * second reply from the store and the route. Because apply() runs first, mode commands that both
 * files handle, such as NAV_MODE and AUTO_ACTION, are flown in their new mode.
 */
#include "Autopilot.h"

#include "wire/FieldCodec.h"
#include "wire/Protocol.h"

#include <algorithm>

namespace sim {

using namespace wire;

namespace {

// An empty reply of the given type carrying `count` payload bytes; callers fill it from index 2.
FrameData reply(std::uint8_t type, std::size_t count)
{
    FrameData f;
    f.type = type;
    f.count = count;
    return f;
}

} // namespace

std::vector<FrameData> Autopilot::onCommand(const FrameBody &command)
{
    const int length = command.length();
    const std::uint8_t code = command[1];
    // For a short frame this can be zero or negative; arg() then reads every argument as 0.
    const int argCount = length - 4; // bytes after the code
    ++handled_;
    apply(code, command.bytes + 2, argCount);
    applyRoute(code, command.bytes + 2, argCount);

    std::vector<FrameData> replies;
    FrameData ack = reply(frame::ACKNOWLEDGE, 2);
    *ack.at(2) = code;
    *ack.at(3) = (code == command::ROUTE_POINT && argCount > 0) ? command[2] : 0; // route point index
    replies.push_back(ack);
    FrameData answer = readBack(code, command.bytes + 2, argCount);
    // readBack gives type 0 for commands that have nothing to read, and only a set type adds a
    // frame.
    if (answer.type)
        replies.push_back(answer);
    return replies;
}

void Autopilot::apply(std::uint8_t code, const std::uint8_t *a, int n)
{
    VehicleState &s = model_.state();
    // Missing argument bytes read as 0, so a CONTROL_MODE with no argument sets mode 0.
    auto arg = [a, n](int i) { return i < n ? a[i] : std::uint8_t(0); };
    // Big-endian: bytes 01 2C give 300.
    auto word = [&arg](int i) { return (unsigned(arg(i)) << 8) | arg(i + 1); };
    // clang-format off
    switch (code) {
    // Out-of-range modes are ignored and leave the state as it was.
    case command::CONTROL_MODE: if (arg(0) <= 2) s.controlMode = static_cast<ControlMode>(arg(0)); break;
    case command::NAV_MODE: if (arg(0) == 1 || arg(0) == 2) s.navMode = static_cast<NavMode>(arg(0)); break;
    case command::AUTO_ACTION:
        if (arg(0) <= 2)
            s.autoMode = static_cast<AutoMode>(arg(0));
        else if (arg(0) == 3)
            s.autoLand = true;
        else
            s.autoMode = AUTO_NONE; // 0xFF cancels the automatic action
        break;
    case command::ROUTE_LOOP: s.routeLoop = arg(0) != 0; break;
    case command::AUTO_LAND: s.autoLand = arg(0) != 0; break;
    case command::TAKE_PHOTO: model_.takePhotoNow(); break;
    case command::AUTO_PHOTO: s.autoPhoto = arg(0) != 0; break;
    case command::PHOTO_BY_DISTANCE: s.photoByDistance = arg(0) != 0; break;
    case command::AUTO_RETURN: s.autoReturn = arg(0) != 0; break;
    case command::RC_ENABLE: s.rcEnabled = arg(0) != 0; break;
    case command::RC_SOURCE: s.rcSelectionDrrc = arg(0) != 0; break;

    // Target speed and altitude go both to the store, which reads answer from, and to the vehicle
    // state, which the aircraft reports. The other set commands touch only the store.
    case command::TARGET_SPEED: store_.targetSpeed = arg(0); s.targetSpeed = arg(0); break;
    case command::TARGET_ALTITUDE: store_.targetAltitude = word(0); s.targetAltitude = word(0); break;
    case command::CIRCLE_RADIUS: store_.circleRadius = word(0); break;
    case command::PHOTO_INTERVAL: store_.photoInterval = word(0); break;
    case command::CRUISE_THROTTLE: store_.cruiseThrottle = arg(0); break;
    case command::PHOTO_DELAY: store_.photoDelay = word(0); break;
    case command::GAINS_TURN: case command::GAINS_ALTITUDE: case command::GAINS_THROTTLE:
    case command::GAINS_ROUTE: case command::GAINS_PITCH: case command::GAINS_ROLL:
        for (int i = 0; i < 3; ++i)
            store_.gains[static_cast<std::size_t>((code - command::GAINS_TURN) * 3 + i)] = arg(i);
        break;
    case command::TAKEOFF_PITCH: store_.takeoffPitch = arg(0); break;
    case command::TAKEOFF_THROTTLE: store_.takeoffThrottle = arg(0); break;
    case command::TAKEOFF_SPEED: store_.takeoffSpeed = arg(0); break;
    case command::SERVO_REVERSE: {
        // One byte a servo: 16 reversed, 1 normal.
        std::uint8_t bits = 0;
        // For example, bytes 16 1 1 16 1 1 give bits 1001, which is 9; any value other than 16
        // counts as normal.
        for (int i = 0; i < 6; ++i)
            if (arg(i) == 16)
                bits |= static_cast<std::uint8_t>(1 << i);
        store_.servoReverse = bits;
        break;
    }
    // clang-format on
    case command::MIXING:
        store_.mixing = arg(0);
        break;
    case command::TELEMETRY_RATE:
        store_.telemetryRate = arg(0);
        break;
    case command::RC_RATE:
        store_.rcRate = arg(0);
        break;
    case command::INSTALLATION:
        store_.installation = arg(0);
        break;
    case command::STORE_PARAMS:
        // Storage requests are only counted.
        ++store_.flashWrites;
        break;
    case command::STORE_ROUTE:
        ++store_.routeWrites;
        break;
    default:
        break;
    }
}

void Autopilot::applyRoute(std::uint8_t code, const std::uint8_t *a, int n)
{
    VehicleState &s = model_.state();
    // A point in the waypoint wire form from `at`: latitude and longitude as
    // minutes and ten-thousandths, then the altitude code.
    auto point = [a, n](int at, bool withAltitude) {
        GeoPoint p;
        // Coordinates need 8 bytes from `at` and the altitude 2 more; whatever is missing keeps
        // GeoPoint's defaults.
        if (at + 8 <= n) {
            p.latitude = getCoord32(a + at);
            p.longitude = getCoord32(a + at + 4);
        }
        if (withAltitude && at + 10 <= n)
            p.altitude = getExt16(a + at + 8);
        return p;
    };
    // clang-format off
    switch (code) {
    case command::ROUTE_UPLOAD: // a new route replaces the stored one
        route_.waypoints.clear();
        // Existing waypoints are dropped at once; the announced count is capped at 98, the highest
        // waypoint index.
        route_.announced = n > 0 ? std::min<int>(a[0], 98) : 0;
        break;
    case command::ROUTE_POINT: {
        // A route point needs the index byte plus 10 point bytes.
        if (n < 11)
            break;
        // Index 0 is the return point, 99 the parachute point and 1 to 98 the waypoints; any other
        // index is ignored.
        const int k = a[0];
        const GeoPoint p = point(1, true);
        if (k == 0) {
            route_.returnPoint = p;
            route_.hasReturn = true;
        } else if (k == 99) {
            route_.parachute = p;
            route_.hasParachute = true;
        } else if (k >= 1 && k <= 98) {
            // A point beyond the list grows it and fills the gap with copies of itself. For
            // example, point 5 sent into an empty route fills all five slots until points 1 to 4
            // arrive.
            if (route_.waypoints.size() < std::size_t(k))
                route_.waypoints.resize(std::size_t(k), p);
            route_.waypoints[std::size_t(k - 1)] = p;
        }
        break;
    }
    // clang-format on
    case command::CLICK_POINT:
        clickPoint_ = point(0, false);
        // The click point takes the current target altitude, not one carried by the command.
        clickPoint_.altitude = s.targetAltitude;
        hasClickPoint_ = true;
        // The point is always stored but flown only while click-point navigation is on. Choosing
        // that mode later flies it through NAV_MODE.
        if (s.navMode == NAV_CLICK_POINT)
            flyMode();
        break;
    case command::NAV_MODE:
        if (a[0] == 1 || a[0] == 2) {
            s.autoMode = AUTO_NONE; // navigating is no automatic action
            flyMode();
        }
        break;
    case command::AUTO_ACTION:
        // Only an actual action (0 to 2) ends navigation. flyMode runs in every case, so a cancel
        // resumes whatever navigation mode is still set.
        if (n > 0 && a[0] <= 2)
            s.navMode = NAV_NONE;
        flyMode();
        break;
    case command::ROUTE_LOOP:
        // A route being flown restarts with the new loop flag, from its first waypoint, because
        // followRoute resets the target.
        if (s.navMode == NAV_PATH)
            flyMode();
        break;
    default:
        break;
    }
}

// Priority is return home, then circling, then route, then click point. When none applies, the
// current guidance stays.
void Autopilot::flyMode()
{
    VehicleState &s = model_.state();
    if (s.autoMode == AUTO_RETURN_HOME) {
        // Without a stored return point the aircraft heads for the plan's centre.
        model_.flyTo(route_.hasReturn ? route_.returnPoint : model_.home());
    } else if (s.autoMode == AUTO_CIRCLE) {
        if (!model_.inStartingCircle())
            model_.circleHere();
    } else if (s.navMode == NAV_PATH && !route_.waypoints.empty()) {
        model_.followRoute(route_.waypoints, s.routeLoop);
    } else if (s.navMode == NAV_CLICK_POINT && hasClickPoint_) {
        model_.flyTo(clickPoint_);
    }
}

FrameData Autopilot::routePoint(int k) const
{
    const GeoPoint *p = nullptr;
    const GeoPoint home = model_.home();
    // Return and parachute fall back to home, so indices 0 and 99 always give a frame; a waypoint
    // past the list gives none.
    if (k == 0)
        p = route_.hasReturn ? &route_.returnPoint : &home;
    else if (k == 99)
        p = route_.hasParachute ? &route_.parachute : &home;
    else if (k >= 1 && std::size_t(k) <= route_.waypoints.size())
        p = &route_.waypoints[std::size_t(k - 1)];
    if (!p)
        return FrameData {};
    // Payload: index at byte 2, latitude at 3 to 6, longitude at 7 to 10, altitude at 11 and 12.
    FrameData f = reply(frame::ROUTE_POINT, 11);
    *f.at(2) = static_cast<std::uint8_t>(k);
    putCoord32(f.at(3), p->latitude);
    putCoord32(f.at(7), p->longitude);
    putExt16(f.at(11), p->altitude);
    return f;
}

FrameData Autopilot::readBack(std::uint8_t code, const std::uint8_t *a, int n) const
{
    switch (code) {
    case command::ROUTE_DOWNLOAD: {
        FrameData f = reply(frame::ROUTE_SIZE, 1);
        *f.at(2) = static_cast<std::uint8_t>(route_.waypoints.size());
        return f;
    }
    case command::ROUTE_REQUEST_POINT:
        // A request without an index byte gets only the acknowledgement.
        return n > 0 ? routePoint(a[0]) : FrameData {};
    case command::READ_FLIGHT_PARAMS: { // flight parameters
        // Ten payload bytes: speed 1, altitude 2, radius 2, interval 2, throttle 1, delay 2.
        FrameData f = reply(frame::FLIGHT_PARAMS, 10);
        *f.at(2) = store_.targetSpeed;
        putU16(f.at(3), store_.targetAltitude);
        putU16(f.at(5), store_.circleRadius);
        putU16(f.at(7), store_.photoInterval);
        *f.at(9) = store_.cruiseThrottle;
        putU16(f.at(10), store_.photoDelay);
        return f;
    }
    case command::READ_CONTROL_PARAMS: { // control gains and take-off parameters
        FrameData f = reply(frame::CONTROL_PARAMS, 22);
        // The 18 gains fill bytes 2 to 19; the take-off values follow at 21 to 23.
        for (std::size_t i = 0; i < store_.gains.size(); ++i)
            *f.at(2 + static_cast<int>(i)) = store_.gains[i];
        *f.at(21) = store_.takeoffPitch;
        *f.at(22) = store_.takeoffThrottle;
        *f.at(23) = store_.takeoffSpeed;
        return f;
    }
    case command::READ_SERVO_REVERSE: {
        FrameData f = reply(frame::SERVO_REVERSE, 1);
        *f.at(2) = store_.servoReverse;
        return f;
    }
    case command::READ_MIXING: {
        FrameData f = reply(frame::MIXING, 1);
        *f.at(2) = store_.mixing;
        return f;
    }
    case command::GYRO_SELF_TEST: { // gyro self-test: passed, small residual rates
        FrameData f = reply(frame::GYRO_TEST, 4);
        *f.at(2) = 1;
        *f.at(3) = static_cast<std::uint8_t>(static_cast<std::int8_t>(-3));
        *f.at(4) = 2;
        *f.at(5) = 0;
        return f;
    }
    default:
        return FrameData {};
    }
}

} // namespace sim
