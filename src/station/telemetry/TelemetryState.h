#pragma once
// The latest decoded state of the aircraft. Written only by the decoder; a
// field keeps its last value until a frame of its type brings a new one.

#include <cstdint>

struct TelemetryState {
    enum Alarm : std::uint32_t { ALARM_GPS_DOWN = 1u << 0, ALARM_RADIO_DOWN = 1u << 1, ALARM_ATTITUDE = 1u << 2 };

    bool mode_rc = false;
    bool mode_rpv = false;
    bool mode_nav = false;
    bool mode_path_nav = false;
    bool mode_click_point = false;
    bool mode_rth = false;
    bool mode_circle = false;
    bool mode_auto_takeoff = false;
    bool position_valid = false;
    bool mode_auto_land = false;

    float latitude = 0;        // degrees
    float longitude = 0;       // degrees
    float temperature = 0;     // deg C
    float target_distance = 0; // m
    float data_radio_rate = 0; // Hz
    float target_waypoint = 0;
    float battery1_voltage = 0; // V
    float battery2_voltage = 0; // V
    float current = 0;          // A
    float consumed_charge = 0;  // mAh
    float gps_data_rate = 0;    // Hz
    float roll = 0;             // degrees
    float pitch = 0;            // degrees
    float heading = 0;          // degrees
    float gps_speed = 0;        // km/h
    float altitude = 0;         // m, barometric
    float target_speed = 0;     // km/h
    float target_altitude = 0;  // m
    float servo_aileron = 0;    // us
    float servo_elevator = 0;
    float servo_throttle = 0;
    float servo_rudder = 0;
    float ahrs_rate = 0;    // Hz
    float ahrs_error = 0;   // count
    float gps_altitude = 0; // m
    float satellites = 0;
    float photo_latitude = 0;  // degrees
    float photo_longitude = 0; // degrees
    std::uint32_t alarm_flags = 0;
    std::int32_t clock_hour = 0, clock_minute = 0, clock_second = 0;
    std::int32_t clock_month = 0, clock_day = 0, clock_year = 0;
    std::int32_t side_offset = 0; // m
    bool frame_seen = false;
};
