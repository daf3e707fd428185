// The simulated autopilot's answers to commands.
#include "sim/Autopilot.h"
#include "wire/FieldCodec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace wire;

// Lays out a command body: b[0] is the byte count plus 3, and the bytes follow from b[1]. For
// example, {0xC1, 7, 1, 2, 3} gives b[0] = 8.
FrameBody command(std::initializer_list<std::uint8_t> bytes)
{
    FrameBody b {};
    b[0] = static_cast<std::uint8_t>(bytes.size() + 3);
    std::size_t i = 1;
    for (std::uint8_t v : bytes)
        b[i++] = v;
    return b; // the autopilot reads neither checksum nor end byte
}

TEST(Autopilot, AcknowledgesEveryCode)
{
    sim::FlightModel model;
    sim::Autopilot autopilot(model);
    // Every code, including one with no other effect (0x42), is answered first by a 0xFA frame
    // that repeats the command code at position 2.
    for (int code : {0x80, 0x86, 0xB4, 0xC0, 0xCA, 0xD2, 0xE8, 0x42}) {
        auto replies = autopilot.onCommand(command({static_cast<std::uint8_t>(code), 0}));
        ASSERT_FALSE(replies.empty());
        EXPECT_EQ(replies[0].type, 0xFA);
        EXPECT_EQ(*replies[0].at(2), code);
    }
    // For the 0xC1 point command, the acknowledgement also carries the point's index at position
    // 3.
    auto point = autopilot.onCommand(command({0xC1, 7, 1, 2, 3}));
    EXPECT_EQ(*point[0].at(3), 7); // the route point's index
}

// One autopilot serves all the cases, so each case sees the state the earlier ones left. The 0xD4
// cases therefore move the same three bits (0x1C) in turn.
TEST(Autopilot, ModeAndOptionCommandsChangeTheReports)
{
    sim::FlightModel model;
    sim::Autopilot autopilot(model);
    struct Case {
        std::initializer_list<std::uint8_t> bytes;
        int position, mask, expected;
        // clang-format off
    } cases[] = {
        {{0xD2, 0}, 3, 0x03, 0},      {{0xD2, 1}, 3, 0x03, 1},      {{0xD3, 2}, 4, 0x03, 2},
        {{0xD4, 0}, 4, 0x1C, 0},      {{0xD4, 2}, 4, 0x1C, 0x08},   {{0xD4, 0xFF}, 4, 0x1C, 0x1C},
        {{0xD5, 1}, 3, 0x80, 0x80},   {{0xD6, 1}, 3, 0x40, 0x40},   {{0xB5, 0}, 3, 0x20, 0},
        {{0x84, 1}, 2, 0x80, 0x80},   {{0x92, 0}, 2, 0x20, 0},      {{0xA0, 1}, 3, 0x10, 0x10},
        {{0xB8, 1}, 3, 0x08, 0x08},
    };
    // clang-format on
    for (const Case &c : cases) {
        autopilot.onCommand(command(c.bytes));
        // The autopilot writes into the shared model, so its effect shows in the navigation frame
        // built from the model's state.
        sim::FrameData f1 = sim::navigationFrame(model.state());
        EXPECT_EQ(*f1.at(c.position) & c.mask, c.expected) << std::hex << int(*c.bytes.begin());
    }
    autopilot.onCommand(command({0xB4}));
    // 0xB4 leaves a photo event in the model for the next takePhotoEvent call to collect.
    EXPECT_TRUE(model.takePhotoEvent());
}

TEST(Autopilot, ReadsAnswerFromTheParametersTheSetsWrote)
{
    sim::FlightModel model;
    sim::Autopilot autopilot(model);
    // Each set command stores values that a later read command must return. For example, the bytes
    // 0x23, 0x28 come back as 9000 (0x23 × 256 + 0x28), and 0x01, 0xF4 come back as 500.
    autopilot.onCommand(command({0xB0, 28}));
    autopilot.onCommand(command({0xB1, 0x23, 0x28}));
    autopilot.onCommand(command({0xA2, 0x01, 0xF4}));
    autopilot.onCommand(command({0xE2, 7, 8, 9}));
    autopilot.onCommand(command({0xE8, 77}));
    autopilot.onCommand(command({0xD0, 1, 1, 1, 16, 1, 1}));
    autopilot.onCommand(command({0xD1, 0x81}));

    // Read commands return two frames: the 0xFA acknowledgement first, then the answer frame.
    auto bb = autopilot.onCommand(command({0xBA}));
    ASSERT_EQ(bb.size(), 2u);
    EXPECT_EQ(bb[1].type, 0xBB);
    EXPECT_EQ(*bb[1].at(2), 28);
    EXPECT_EQ(getU16(bb[1].at(3)), 9000u);
    EXPECT_EQ(getU16(bb[1].at(10)), 500u);
    auto eb = autopilot.onCommand(command({0xEA}));
    EXPECT_EQ(eb[1].type, 0xEB);
    EXPECT_EQ(*eb[1].at(8), 7); // third group's first gain
    EXPECT_EQ(*eb[1].at(10), 9);
    EXPECT_EQ(*eb[1].at(22), 77); // take-off throttle
    auto db = autopilot.onCommand(command({0xDA}));
    EXPECT_EQ(*db[1].at(2), 0x08); // rudder alone
    auto dd = autopilot.onCommand(command({0xDC}));
    EXPECT_EQ(*dd[1].at(2), 0x81);
    auto gyro = autopilot.onCommand(command({0x80, 0}));
    EXPECT_EQ(gyro[1].type, 0x81);
    // The 0xB1 value also becomes the model's target altitude, not just a stored parameter.
    EXPECT_EQ(model.state().targetAltitude, 9000);
}

// A route point's command: the code, then the waypoint wire form as the
// station writes it (written here by the field codes, not the station's own).
FrameBody routePoint(int k, double latitude, double longitude, double altitude)
{
    // Twelve bytes follow the length byte: code, index, four bytes of latitude, four of longitude
    // and two of altitude. 12 + 3 gives 15, following the same rule as command().
    FrameBody b {};
    b[0] = 15;
    b[1] = 0xC1;
    b[2] = static_cast<std::uint8_t>(k);
    putCoord32(&b[3], latitude);
    putCoord32(&b[7], longitude);
    putExt16(&b[11], altitude);
    return b;
}

TEST(Autopilot, StoresTheRouteItIsSentAndSendsItBack)
{
    sim::FlightModel model;
    sim::Autopilot autopilot(model);
    // Before any upload the stored route size is 0.
    auto size = autopilot.onCommand(command({0xCA}));
    ASSERT_EQ(size.size(), 2u);
    EXPECT_EQ(size[1].type, 0xCB);
    EXPECT_EQ(*size[1].at(2), 0); // nothing stored yet

    autopilot.onCommand(command({0xC0, 3}));
    for (int k = 1; k <= 3; ++k)
        autopilot.onCommand(routePoint(k, 25.0 + k * 0.01, 110.0 - k * 0.01, 100.0 * k));
    // Point 0 is stored on its own: after it is sent, the count still reads 3.
    autopilot.onCommand(routePoint(0, 24.9, 109.9, 0));
    EXPECT_EQ(*autopilot.onCommand(command({0xCA}))[1].at(2), 3);
    struct Case {
        int k;
        double latitude, longitude;
        double altitude;
    } cases[] = {{0, 24.9, 109.9, 0}, {2, 25.02, 109.98, 200}, {3, 25.03, 109.97, 300}, {99, 25.0, 110.0, 200}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.k);
        auto point = autopilot.onCommand(command({0xCC, std::uint8_t(c.k)}));
        ASSERT_EQ(point.size(), 2u);
        EXPECT_EQ(point[1].type, 0xCD);
        EXPECT_EQ(*point[1].at(2), c.k);
        EXPECT_NEAR(getCoord32(point[1].at(3)), c.latitude, 1e-6);
        EXPECT_NEAR(getCoord32(point[1].at(7)), c.longitude, 1e-6);
        EXPECT_NEAR(getExt16(point[1].at(11)), c.altitude, 0.05);
    }
    // Nothing stored at 50: no answer, the station asks again and gives up.
    EXPECT_EQ(autopilot.onCommand(command({0xCC, 50})).size(), 1u);
    // A new upload replaces the route.
    autopilot.onCommand(command({0xC0, 1}));
    // A 0xC0 of 1 followed by one point leaves a count of 1, so the earlier three-point route is
    // gone.
    autopilot.onCommand(routePoint(1, 25.5, 110.5, 50));
    EXPECT_EQ(*autopilot.onCommand(command({0xCA}))[1].at(2), 1);
}

// Steps the flight until `done` or the simulated time runs out.
template <typename Done> bool fly(sim::FlightModel &model, double seconds, Done done)
{
    // Steps in fixed 0.025 s ticks and checks done after each one, so 300 seconds is at most 12000
    // steps. Returns false if done never holds.
    for (double t = 0; t < seconds; t += 0.025) {
        model.step(0.025);
        if (done())
            return true;
    }
    return false;
}

// A flat-earth distance: 111195 m per degree, with the east part scaled by the cosine of the first
// latitude. For example, 0.01 degree north gives about 1112 m.
double metresBetween(double lat1, double lon1, double lat2, double lon2)
{
    const double north = (lat2 - lat1) * 111195.0;
    const double east = (lon2 - lon1) * 111195.0 * std::cos(lat1 * M_PI / 180.0);
    return std::hypot(north, east);
}

TEST(Autopilot, FliesItsRouteThenCirclesTheLast)
{
    sim::FlightModel model;
    sim::Autopilot autopilot(model);
    const double points[3][2] = {{25.005, 110.01}, {25.015, 110.01}, {25.015, 109.995}};
    autopilot.onCommand(command({0xC0, 3}));
    for (int k = 1; k <= 3; ++k)
        autopilot.onCommand(routePoint(k, points[k - 1][0], points[k - 1][1], 250));
    autopilot.onCommand(command({0xD3, 2})); // path navigation
    const sim::VehicleState &s = model.state();
    EXPECT_EQ(s.navMode, sim::NAV_PATH);
    EXPECT_EQ(s.autoMode, sim::AUTO_NONE);
    // Each waypoint is the target in turn and is passed close by; the leg
    // the aircraft reports runs from the last waypoint to the next.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // Waits until waypoint k becomes the target; the reported leg then ends at that waypoint.
        ASSERT_TRUE(fly(model, 300, [&] { return s.targetWaypoint == k; }));
        EXPECT_NEAR(s.legEndLat, points[k - 1][0], 1e-9);
        EXPECT_TRUE(s.legStartKnown);
        if (k > 1)
            EXPECT_NEAR(s.legStartLat, points[k - 2][0], 1e-9);
        double closest = 1e9;
        // Tracks the closest approach until the target moves on. Passing within 100 m counts as
        // reaching the waypoint.
        fly(model, 300, [&] {
            closest = std::min(closest, metresBetween(s.latitude, s.longitude, points[k - 1][0], points[k - 1][1]));
            return s.targetWaypoint != k;
        });
        EXPECT_LT(closest, 100.0);
    }
    // After the last waypoint the target index drops to 0 while the aircraft circles that point.
    EXPECT_EQ(s.targetWaypoint, 0); // circling the last one
    fly(model, 200, [] { return false; });
    // The circle has a radius of about 400 m, and the route's 250 m altitude is held.
    EXPECT_NEAR(metresBetween(s.latitude, s.longitude, points[2][0], points[2][1]), 400.0, 60.0);
    EXPECT_NEAR(s.altitude, 250.0, 5.0);

    // A click point: flown to and circled; home: back to the return point.
    FrameBody click {};
    // A click point holds only the code and two coordinates: 9 bytes + 3 gives 12.
    click[0] = 12;
    click[1] = 0xC2;
    putCoord32(&click[2], 24.99);
    putCoord32(&click[6], 110.02);
    autopilot.onCommand(click);
    autopilot.onCommand(command({0xD3, 1}));
    fly(model, 400, [] { return false; });
    EXPECT_NEAR(metresBetween(s.latitude, s.longitude, 24.99, 110.02), 400.0, 60.0);
    autopilot.onCommand(command({0xD4, 0}));
    fly(model, 400, [] { return false; });
    // Home with no return point set is 25.0, 110.0, the same centre the model circles by default.
    EXPECT_NEAR(metresBetween(s.latitude, s.longitude, 25.0, 110.0), 400.0, 60.0); // no return point: home
}

} // namespace
