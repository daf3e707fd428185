// The simulated aircraft's frames, read back field by field at their
// positions, and its flight over a few simulated minutes.
#include "wire/FieldCodec.h"
#include "sim/FlightModel.h"
#include "wire/Frame.h"
#include "sim/TelemetryFrames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace wire;

// The wire form of a frame, checked, as a body (body[0] = L).
std::vector<std::uint8_t> bodyOf(const sim::FrameData &f)
{
    // encode returns count + 6 bytes. It has two fixed start bytes and a fixed end byte, and its
    // checksum covers the length byte through the last data byte. The returned body keeps the
    // checksum and the end byte.
    std::uint8_t out[136];
    const std::size_t n = sim::encode(f, out);
    EXPECT_EQ(n, f.count + 6);
    EXPECT_EQ(out[0], 0xA5);
    EXPECT_EQ(out[1], 0x5A);
    EXPECT_EQ(out[n - 1], 0xAA);
    EXPECT_EQ(checksum(out + 2, n - 4), out[n - 2]);
    return std::vector<std::uint8_t>(out + 2, out + n);
}

TEST(SimFrames, LayoutsCarryTheState)
{
    sim::FlightModel model(sim::FlightPlan {}, 7, 1700000000);
    sim::VehicleState &s = model.state();
    s.latitude = -33.8688;
    s.longitude = 151.2093;
    s.heading = 271.25;
    s.groundSpeed = 21.7;
    s.gpsAltitude = 6000;
    s.altitude = -12.5;
    s.targetDistance = 812;
    s.sideOffset = -3.4;
    s.satellites = 11;
    s.controlMode = sim::MODE_RPV;
    s.navMode = sim::NAV_PATH;
    s.autoMode = sim::AUTO_TAKEOFF;
    s.autoPhoto = true;
    s.routeLoop = true;
    s.photoByDistance = true;

    auto b = bodyOf(sim::navigationFrame(s));
    ASSERT_EQ(b[0], 29);
    EXPECT_EQ(b[1], 0xF1);
    EXPECT_EQ(b[2] & 0x0F, 11);
    EXPECT_TRUE(b[2] & 0x40);     // position valid
    EXPECT_TRUE(b[2] & 0x80);     // photo by distance
    EXPECT_EQ(b[3] & 3, 1);       // RPV
    EXPECT_EQ(b[3] & 0xA0, 0xA0); // auto photo, route looping
    EXPECT_EQ(b[4] & 3, 2);       // path navigation
    EXPECT_EQ(b[4] & 0x1C, 0x08); // automatic take-off
    EXPECT_NEAR(getCoord32(&b[5]), -33.8688, 2e-6);
    EXPECT_NEAR(getCoord32(&b[9]), 151.2093, 2e-6);
    EXPECT_NEAR(getU16(&b[13]) / 100.0, 271.25, 0.01);
    // The speed field reads about 217 for 21.7 m/s, so 0.36 times it gives km/h (78.1).
    EXPECT_NEAR(getU16(&b[15]) * 0.36, 21.7 * 3.6, 0.2);
    EXPECT_NEAR(getExt16(&b[17]), 6000, 0.5);
    EXPECT_NEAR(getExt16(&b[21]), -12.5, 0.05);
    EXPECT_EQ(getU16(&b[23]), 812u);
    // A side offset of -3.4 is carried as -34.
    EXPECT_EQ(getSm16(&b[25]), -34);

    s.battery1 = 11.9;
    s.current = 7.5;
    s.consumedCharge = 1234;
    s.temperature = -7;
    s.targetAltitude = 250;
    s.targetSpeed = 20;
    s.gpsRate = 2;
    b = bodyOf(sim::statusFrame(s));
    ASSERT_EQ(b[0], 44);
    EXPECT_EQ(getSm16(&b[5]), 250);
    // A target speed of 20 m/s is carried as 200, which reads as 72 km/h.
    EXPECT_NEAR(getU16(&b[7]) * 0.36, 72.0, 0.01);
    for (int i = 9; i <= 16; ++i)
        EXPECT_EQ(b[i], 0) << "a circled point has no leg start, position " << i;
    // With no route, the leg end is the default circle centre, 25.0, 110.0.
    EXPECT_NEAR(getCoord32(&b[17]), 25.0, 1e-9);
    EXPECT_NEAR(getCoord32(&b[21]), 110.0, 1e-9);
    EXPECT_EQ(getU16(&b[25]), 119u);
    EXPECT_EQ(b[28], s.hour);
    EXPECT_EQ(b[33], s.year);
    EXPECT_EQ(getS8(&b[34]), -7);
    EXPECT_EQ(getU16(&b[35]), 75u);
    EXPECT_EQ(getU16(&b[37]), 1234u);
    EXPECT_EQ(b[39], 2);

    s.pitch = -4.5;
    s.roll = 12.3;
    s.servoThrottle = 1650.5;
    s.ahrsErrors = 501;
    b = bodyOf(sim::attitudeFrame(s));
    ASSERT_EQ(b[0], 18);
    // Pitch and roll are carried in tenths: -4.5 becomes -45 and 12.3 becomes 123. The throttle
    // field is half the servo value, so 1650.5 reads back through × 0.5.
    EXPECT_EQ(getSm16(&b[2]), -45);
    EXPECT_EQ(getSm16(&b[4]), 123);
    EXPECT_NEAR(getSm16(&b[10]) * 0.5, 1650.5, 1e-9);
    EXPECT_EQ(getSm16(&b[14]), 501);

    // 1000000 / 600000 degrees times 600000 is 1000000 = 0x000F4240, stored low byte first as 40
    // 42 0F 00. -110.5 × 600000 gives -66300000.
    s.photoLatitude = 1000000 / 600000.0;
    s.photoLongitude = -110.5;
    b = bodyOf(sim::photoFrame(s));
    ASSERT_EQ(b[0], 12);
    EXPECT_EQ(b[2], 0x40);
    EXPECT_EQ(b[3], 0x42);
    EXPECT_EQ(b[4], 0x0F);
    EXPECT_EQ(b[5], 0x00);
    EXPECT_EQ(getLe32(&b[6]), -66300000);
}

TEST(SimFlight, CruiseCircleOverFiveMinutes)
{
    sim::FlightModel model(sim::FlightPlan {}, 3, 1700000000); // 2023-11-14 22:13:20 UTC
    int photos = 0;
    double lastCharge = 0;
    // 302 × 40 ticks of 0.025 s is 302 simulated seconds. Every tick must stay within 2 m of a 400
    // m circle around 25.0, 110.0.
    for (int i = 0; i < 302 * 40; ++i) {
        model.step(0.025);
        const sim::VehicleState &s = model.state();
        const double north = (s.latitude - 25.0) * 111195.0;
        const double east = (s.longitude - 110.0) * 111195.0 * std::cos(25.0 * M_PI / 180.0);
        ASSERT_NEAR(std::hypot(north, east), 400.0, 2.0);
        ASSERT_NEAR(s.altitude, 200.0, 8.0);
        ASSERT_GT(s.roll, 0.0); // banked into a right-hand circle
        ASSERT_GE(s.consumedCharge, lastCharge);
        lastCharge = s.consumedCharge;
        photos += model.takePhotoEvent();
    }
    EXPECT_EQ(photos, 60);
    const sim::VehicleState &s = model.state();
    // The clock fields are the start time passed to the model plus the 302 simulated seconds.
    EXPECT_EQ(s.hour, 22);
    EXPECT_EQ(s.minute, 18);
    EXPECT_EQ(s.year, 23);
    EXPECT_LT(s.battery1, 12.6);
    // Heading follows the circle: perpendicular to the line from the centre.
    const double bearing =
        std::atan2((s.longitude - 110.0) * std::cos(25.0 * M_PI / 180.0), s.latitude - 25.0) * 180.0 / M_PI;
    // std::remainder wraps the difference into ±180, so a heading of 359 against an expected 1
    // still counts as near.
    EXPECT_NEAR(std::remainder(s.heading - (bearing + 90.0), 360.0), 0.0, 1.0);
}

} // namespace
