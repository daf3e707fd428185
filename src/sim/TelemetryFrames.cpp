/*
 * Builds the four telemetry frames from VehicleState by writing each field into FrameData at its
 * body position through the wire field codecs; encode then hands the filled data to buildFrame.
 * Values are scaled to fixed point first (tenths, hundredths or other units per field). The
 * unsigned fields are rounded and clamped to their byte width, so out-of-range state saturates
 * instead of wrapping.
 */
#include "TelemetryFrames.h"

#include "wire/Frame.h"
#include "wire/FieldCodec.h"

#include <algorithm>
#include <cmath>

namespace sim {

using namespace wire;

namespace {

// Rounds to nearest, then clamps: a ground speed of 7000 m/s gives 70000 tenths, sent as 65535; a
// negative value gives 0.
unsigned clampU16(double v) { return static_cast<unsigned>(std::clamp(std::lround(v), 0L, 65535L)); }
std::uint8_t clampU8(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

} // namespace

FrameData navigationFrame(const VehicleState &s)
{
    FrameData f;
    f.type = FRAME_NAVIGATION;
    // Byte 2 keeps only the low four bits of the satellite count (17 is sent as 1) and packs the
    // flags above them.
    f.count = 25; // b2 .. b26
    *f.at(2) = static_cast<std::uint8_t>((s.satellites & 0x0F) | (s.autoReturn ? 0x20 : 0) |
                                         (s.positionValid ? 0x40 : 0) | (s.photoByDistance ? 0x80 : 0));
    *f.at(3) =
        static_cast<std::uint8_t>((s.controlMode & 3) | (s.rcSelectionDrrc ? 0x08 : 0) | (s.rcEnabled ? 0x10 : 0) |
                                  (s.autoPhoto ? 0x20 : 0) | (s.autoLand ? 0x40 : 0) | (s.routeLoop ? 0x80 : 0));
    *f.at(4) = static_cast<std::uint8_t>((s.navMode & 3) | ((s.autoMode & 7) << 2));
    putCoord32(f.at(5), s.latitude);
    putCoord32(f.at(9), s.longitude);
    // Heading goes in hundredths of a degree: 123.45° becomes 12345.
    putU16(f.at(13), clampU16(s.heading * 100.0));
    putU16(f.at(15), clampU16(s.groundSpeed * 10.0)); // 0.1 m/s
    putExt16(f.at(17), s.gpsAltitude);
    putExt16(f.at(21), s.altitude);
    putU16(f.at(23), clampU16(s.targetDistance));
    // Side offset goes in signed tenths of a metre, with no clamp.
    putSm16(f.at(25), static_cast<int>(std::lround(s.sideOffset * 10.0)));
    return f;
}

FrameData statusFrame(const VehicleState &s)
{
    FrameData f;
    f.type = FRAME_STATUS;
    f.count = 40; // b2 .. b41
    *f.at(2) = clampU8(s.targetWaypoint);
    putSm16(f.at(5), static_cast<int>(std::lround(s.targetAltitude)));
    putU16(f.at(7), clampU16(s.targetSpeed * 10.0));
    // Otherwise the leg start stays zero, as FrameData's data is zero-initialised.
    if (s.legStartKnown) {
        putCoord32(f.at(9), s.legStartLat);
        putCoord32(f.at(13), s.legStartLon);
    }
    putCoord32(f.at(17), s.legEndLat);
    putCoord32(f.at(21), s.legEndLon);
    putU16(f.at(25), clampU16(s.battery1 * 10.0));
    *f.at(27) = clampU8(s.battery2 * 10.0);
    // The clock goes as hour, minute, second, month, day, year, one byte each.
    const int clock[6] = {s.hour, s.minute, s.second, s.month, s.day, s.year};
    for (int i = 0; i < 6; ++i)
        *f.at(28 + i) = clampU8(clock[i]);
    *f.at(34) =
        static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(std::lround(s.temperature), -128L, 127L)));
    // Current in tenths of an ampere; consumed charge in whole mAh.
    putU16(f.at(35), clampU16(s.current * 10.0));
    putU16(f.at(37), clampU16(s.consumedCharge));
    *f.at(39) = clampU8(s.gpsRate);
    *f.at(40) = clampU8(s.ahrsRate);
    *f.at(41) = clampU8(s.radioRate);
    return f;
}

FrameData attitudeFrame(const VehicleState &s)
{
    FrameData f;
    f.type = FRAME_ATTITUDE;
    f.count = 14; // b2 .. b15
    putSm16(f.at(2), static_cast<int>(std::lround(s.pitch * 10.0)));
    putSm16(f.at(4), static_cast<int>(std::lround(s.roll * 10.0)));
    // Servo pulses in half-microseconds: the centre 1500 µs becomes 3000.
    putSm16(f.at(6), static_cast<int>(std::lround(s.servoAileron * 2.0)));
    putSm16(f.at(8), static_cast<int>(std::lround(s.servoElevator * 2.0)));
    putSm16(f.at(10), static_cast<int>(std::lround(s.servoThrottle * 2.0)));
    putSm16(f.at(12), static_cast<int>(std::lround(s.servoRudder * 2.0)));
    putSm16(f.at(14), s.ahrsErrors);
    return f;
}

FrameData photoFrame(const VehicleState &s)
{
    FrameData f;
    f.type = FRAME_PHOTO;
    f.count = 8; // b2 .. b9, ten-thousandths of an arc-minute
    // Degrees times 600000 gives ten-thousandths of an arc-minute: 25.0° becomes 15,000,000, and
    // ±180° (108,000,000) still fits in 32 bits.
    putLe32(f.at(2), static_cast<std::int32_t>(std::lround(s.photoLatitude * 600000.0)));
    putLe32(f.at(6), static_cast<std::int32_t>(std::lround(s.photoLongitude * 600000.0)));
    return f;
}

std::size_t encode(const FrameData &frame, std::uint8_t *out)
{
    return buildFrame(frame.type, frame.data, frame.count, out);
}

} // namespace sim
