// The simulated autopilot's answers to commands.
#include "sim/Autopilot.h"
#include "wire/FieldCodec.h"

#include <gtest/gtest.h>

namespace {

using namespace wire;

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
    for (int code : {0x80, 0x86, 0xB4, 0xC0, 0xCA, 0xD2, 0xE8, 0x42}) {
        auto replies = autopilot.onCommand(command({static_cast<std::uint8_t>(code), 0}));
        ASSERT_FALSE(replies.empty());
        EXPECT_EQ(replies[0].type, 0xFA);
        EXPECT_EQ(*replies[0].at(2), code);
    }
    auto point = autopilot.onCommand(command({0xC1, 7, 1, 2, 3}));
    EXPECT_EQ(*point[0].at(3), 7); // the route point's index
}

TEST(Autopilot, ModeAndOptionCommandsChangeTheReports)
{
    sim::FlightModel model;
    sim::Autopilot autopilot(model);
    struct Case {
        std::initializer_list<std::uint8_t> bytes;
        int position, mask, expected;
    } cases[] = {
        {{0xD2, 0}, 3, 0x03, 0},      {{0xD2, 1}, 3, 0x03, 1},      {{0xD3, 2}, 4, 0x03, 2},
        {{0xD4, 0}, 4, 0x1C, 0},      {{0xD4, 2}, 4, 0x1C, 0x08},   {{0xD4, 0xFF}, 4, 0x1C, 0x1C},
        {{0xD5, 1}, 3, 0x80, 0x80},   {{0xD6, 1}, 3, 0x40, 0x40},   {{0xB5, 0}, 3, 0x20, 0},
        {{0x84, 1}, 2, 0x80, 0x80},   {{0x92, 0}, 2, 0x20, 0},      {{0xA0, 1}, 3, 0x10, 0x10},
        {{0xB8, 1}, 3, 0x08, 0x08},
    };
    for (const Case &c : cases) {
        autopilot.onCommand(command(c.bytes));
        sim::FrameData f1 = sim::navigationFrame(model.state());
        EXPECT_EQ(*f1.at(c.position) & c.mask, c.expected) << std::hex << int(*c.bytes.begin());
    }
    autopilot.onCommand(command({0xB4}));
    EXPECT_TRUE(model.takePhotoEvent());
}

TEST(Autopilot, ReadsAnswerFromTheParametersTheSetsWrote)
{
    sim::FlightModel model;
    sim::Autopilot autopilot(model);
    autopilot.onCommand(command({0xB0, 28}));
    autopilot.onCommand(command({0xB1, 0x23, 0x28}));
    autopilot.onCommand(command({0xA2, 0x01, 0xF4}));
    autopilot.onCommand(command({0xE2, 7, 8, 9}));
    autopilot.onCommand(command({0xE8, 77}));
    autopilot.onCommand(command({0xD0, 1, 1, 1, 16, 1, 1}));
    autopilot.onCommand(command({0xD1, 0x81}));

    auto bb = autopilot.onCommand(command({0xBA}));
    ASSERT_EQ(bb.size(), 2u);
    EXPECT_EQ(bb[1].type, 0xBB);
    EXPECT_EQ(*bb[1].at(2), 28);
    EXPECT_EQ(getU16(bb[1].at(3)), 9000u);
    EXPECT_EQ(getU16(bb[1].at(10)), 500u);
    auto eb = autopilot.onCommand(command({0xEA}));
    EXPECT_EQ(eb[1].type, 0xEB);
    EXPECT_EQ(*eb[1].at(8), 7);  // third group's first gain
    EXPECT_EQ(*eb[1].at(10), 9);
    EXPECT_EQ(*eb[1].at(22), 77); // take-off throttle
    auto db = autopilot.onCommand(command({0xDA}));
    EXPECT_EQ(*db[1].at(2), 0x08); // rudder alone
    auto dd = autopilot.onCommand(command({0xDC}));
    EXPECT_EQ(*dd[1].at(2), 0x81);
    auto gyro = autopilot.onCommand(command({0x80, 0}));
    EXPECT_EQ(gyro[1].type, 0x81);
    EXPECT_EQ(model.state().targetAltitude, 9000);
}

} // namespace
