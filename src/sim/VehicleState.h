#pragma once
// What the simulated autopilot knows about itself and reports downward.

#include <cstdint>

namespace sim {

enum ControlMode { MODE_RC = 0, MODE_RPV = 1, MODE_NAV = 2 };
enum NavMode { NAV_NONE = 0, NAV_CLICK_POINT = 1, NAV_PATH = 2 };
enum AutoMode { AUTO_RETURN_HOME = 0, AUTO_CIRCLE = 1, AUTO_TAKEOFF = 2, AUTO_NONE = 7 };

struct VehicleState {
    // Position and motion
    double latitude = 0, longitude = 0; // degrees
    double altitude = 0;                // barometric, m
    double gpsAltitude = 0;             // m
    double heading = 0;                 // degrees, 0..360
    double groundSpeed = 0;             // m/s
    double roll = 0, pitch = 0;         // degrees
    bool positionValid = true;
    int satellites = 10;

    // Servo outputs, pulse width in microseconds
    double servoAileron = 1500, servoElevator = 1500, servoThrottle = 1500, servoRudder = 1500;

    // Guidance
    int targetWaypoint = 0;
    double targetAltitude = 0; // m
    double targetSpeed = 0;    // m/s
    double targetDistance = 0; // m
    double sideOffset = 0;     // m
    bool legStartKnown = false;
    double legStartLat = 0, legStartLon = 0, legEndLat = 0, legEndLon = 0;

    // Power and health
    double battery1 = 12.6, battery2 = 5.0;         // V
    double current = 0;                             // A
    double consumedCharge = 0;                      // mAh
    double temperature = 25;                        // deg C
    int gpsRate = 5, ahrsRate = 50, radioRate = 22; // Hz
    int ahrsErrors = 0;

    // Modes and options
    ControlMode controlMode = MODE_NAV;
    NavMode navMode = NAV_NONE;
    AutoMode autoMode = AUTO_CIRCLE;
    bool autoReturn = true;
    bool autoPhoto = true;
    bool photoByDistance = false;
    bool rcSelectionDrrc = false;
    bool rcEnabled = false;
    bool autoLand = false;
    bool routeLoop = false;

    // Vehicle clock
    int hour = 0, minute = 0, second = 0, month = 1, day = 1, year = 26;

    // Last photo position, degrees
    double photoLatitude = 0, photoLongitude = 0;
};

} // namespace sim
