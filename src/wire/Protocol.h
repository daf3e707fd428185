#pragma once
// The link's vocabulary: every frame type the aircraft sends and every
// command code the station sends, by name. A frame's first body byte after
// the length is its type (downlink) or its command code (uplink).

#include <cstdint>

namespace wire {

// Downlink: what the aircraft sends.
namespace frame {
enum : std::uint8_t {
    NAVIGATION = 0xF1,     // position, modes, speeds, altitudes
    STATUS = 0xF2,         // targets, current leg, power, link rates, vehicle clock
    ATTITUDE = 0xF3,       // attitude and servo outputs
    PHOTO = 0xF4,          // where a photo was taken
    ACKNOWLEDGE = 0xFA,    // a command taken; body[2] its code
    GYRO_TEST = 0x81,      // the gyro self-test's result
    FLIGHT_PARAMS = 0xBB,  // the flight parameters read back
    CONTROL_PARAMS = 0xEB, // the control gains and take-off parameters read back
    SERVO_REVERSE = 0xDB,  // servo reversal read back
    MIXING = 0xDD,         // the mixing mode read back
    ROUTE_SIZE = 0xCB,     // the stored route's number of waypoints
    ROUTE_POINT = 0xCD,    // one stored route point
};
} // namespace frame

// Uplink: the station's commands.
namespace command {
enum : std::uint8_t {
    // Flight modes and automatic actions.
    CONTROL_MODE = 0xD2, // 0 RC, 1 RPV, 2 NAV
    NAV_MODE = 0xD3,     // 1 click point, 2 path navigation
    AUTO_ACTION = 0xD4,  // 0 return home, 1 circle, 2 take-off, 3 land, 0xFF cancel
    ROUTE_LOOP = 0xD5,
    AUTO_LAND = 0xD6,
    // Options.
    TAKE_PHOTO = 0xB4,
    AUTO_PHOTO = 0xB5,
    PHOTO_BY_DISTANCE = 0x84,
    AUTO_RETURN = 0x92,
    RC_ENABLE = 0xA0,
    RC_SOURCE = 0xB8, // RC or data-radio RC
    // Flight parameters.
    TARGET_SPEED = 0xB0,
    TARGET_ALTITUDE = 0xB1,
    CIRCLE_RADIUS = 0xB2,
    PHOTO_INTERVAL = 0xB3,
    PHOTO_DELAY = 0xA2,
    CRUISE_THROTTLE = 0xE6,
    READ_FLIGHT_PARAMS = 0xBA,
    // Control gains (turn, altitude, throttle, route, pitch, roll) and take-off.
    GAINS_TURN = 0xE0,
    GAINS_ALTITUDE = 0xE1,
    GAINS_THROTTLE = 0xE2,
    GAINS_ROUTE = 0xE3,
    GAINS_PITCH = 0xE4,
    GAINS_ROLL = 0xE5,
    TAKEOFF_PITCH = 0xE7,
    TAKEOFF_THROTTLE = 0xE8,
    TAKEOFF_SPEED = 0xE9,
    READ_CONTROL_PARAMS = 0xEA,
    // Servos, rates, installation, mixing, the gyro.
    SERVO_REVERSE = 0xD0,
    READ_SERVO_REVERSE = 0xDA,
    MIXING = 0xD1,
    READ_MIXING = 0xDC,
    TELEMETRY_RATE = 0x91,
    RC_RATE = 0x90,
    INSTALLATION = 0x83,
    GYRO_SELF_TEST = 0x80,
    GYRO_INIT = 0x82,
    RECORD_SERVO_NEUTRAL = 0x88,
    STORE_PARAMS = 0x86, // write the parameters to the autopilot's flash
    // Routes and points.
    ROUTE_UPLOAD = 0xC0, // n waypoints follow
    ROUTE_POINT = 0xC1,  // one point in the waypoint wire form
    CLICK_POINT = 0xC2,
    ROUTE_DOWNLOAD = 0xCA, // asks for the stored route's size
    ROUTE_REQUEST_POINT = 0xCC,
    STORE_ROUTE = 0x87, // write the route to the autopilot's flash
};
} // namespace command

} // namespace wire
