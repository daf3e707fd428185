// The configuration rows' bytes: every Set row from its clamped values, the
// list rows from a position, the servo reversal from its boxes and the rows
// with fixed bytes.
#include "controls/ControlIds.h"
#include "params/ParamRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using namespace params;

TEST(ParamRows, SetRowsPutTheirValuesOnTheLink)
{
    // Each case names a Set button, the values typed into its fields and the exact bytes expected
    // on the link: the row's code byte first, then its value bytes.
    struct Case {
        int button;
        // Rows with one field give one value here; aggregate initialisation fills the other two
        // with zero.
        std::array<int, 3> values;
        // Two-byte values go high byte first: 9000 is 0x2328, sent as 0x23, 0x28, and 1024 as
        // 0x04, 0x00. The speed row sends km/h divided by 3.6 and rounded, so 100 becomes 28
        // (0x1C) and 255 becomes 71.
        std::vector<int> bytes;
    } cases[] = {
        {Param1Page::SetTargetSpeed, {100}, {0xB0, 0x1C}}, // 27.8 m/s rounds up
        {Param1Page::SetTargetSpeed, {36}, {0xB0, 10}},
        {Param1Page::SetTargetSpeed, {1}, {0xB0, 0}}, // 0.28 rounds down
        {Param1Page::SetTargetSpeed, {255}, {0xB0, 71}},
        {Param1Page::SetTargetAltitude, {9000}, {0xB1, 0x23, 0x28}},
        {Param1Page::SetCircleRadius, {1024}, {0xB2, 0x04, 0x00}},
        {Param1Page::SetPhotoInterval, {9999}, {0xB3, 0x27, 0x0F}},
        {Param1Page::SetCruiseThrottle, {99}, {0xE6, 99}},
        {Param1Page::SetPhotoDelay, {65535}, {0xA2, 0xFF, 0xFF}},
        {Param1Page::SetPhotoDelay, {0}, {0xA2, 0x00, 0x00}},
        {Param1Page::SetTurn, {1, 2, 3}, {0xE0, 1, 2, 3}},
        {Param1Page::SetAltitude, {99, 0, 50}, {0xE1, 99, 0, 50}},
        {Param1Page::SetThrottle, {4, 5, 6}, {0xE2, 4, 5, 6}},
        {Param1Page::SetRoute, {7, 8, 9}, {0xE3, 7, 8, 9}},
        {Param1Page::SetPitch, {10, 11, 12}, {0xE4, 10, 11, 12}},
        {Param1Page::SetRoll, {13, 14, 15}, {0xE5, 13, 14, 15}},
        {Param1Page::SetTakeoffPitch, {90}, {0xE7, 90}},
        {Param1Page::SetTakeoffSpeed, {14}, {0xE9, 14}},
        {Param1Page::SetTakeoffThrottle, {80}, {0xE8, 80}},
    };
    // Collected so the count check below can tell whether every Set row has at least one case;
    // repeated buttons count once.
    std::set<int> seen;
    for (const Case &c : cases) {
        const SetRow *row = findSetRow(c.button);
        ASSERT_NE(row, nullptr) << c.button;
        EXPECT_EQ(encodeSetRow(*row, c.values), c.bytes) << c.button << " " << c.values[0];
        seen.insert(c.button);
    }
    // A Set row added without a case here makes this fail.
    EXPECT_EQ(seen.size(), setRows().size()); // every row is here
    // A button that is not a Set row finds no row, which is how callers tell Set buttons apart.
    EXPECT_EQ(findSetRow(Param1Page::Read), nullptr);
}

TEST(ParamRows, AFieldShowsWhatTheLinkCarriesOfIt)
{
    // The value typed and the text the field should show afterwards: what the link will actually
    // carry, turned back into the field's unit.
    const struct {
        int button, value;
        const char *shown;
    } cases[] = {
        {Param1Page::SetTargetSpeed, 85, "86.4"}, // 23.6 m/s goes as 24
        {Param1Page::SetTargetSpeed, 100, "100.8"},
        {Param1Page::SetTargetSpeed, 36, "36.0"},
        {Param1Page::SetTargetSpeed, 1, "0.0"},
        {Param1Page::SetTargetSpeed, 255, "255.6"},
        {Param1Page::SetTargetAltitude, 9000, "9000"},
        {Param1Page::SetPhotoDelay, 65535, "65535"},
        {Param1Page::SetTurn, 7, "7"},
    };
    // For example 85 km/h is 23.6 m/s, sent as 24, and 24 × 3.6 shows as "86.4".
    for (const auto &c : cases)
        EXPECT_EQ(carriedText(*findSetRow(c.button), c.value), c.shown) << c.button << " " << c.value;
    // What a field shows sends what it showed: Set again changes nothing.
    const SetRow &speed = *findSetRow(Param1Page::SetTargetSpeed);
    // Every km/h the speed row accepts is shown, read back as a user would re-enter it and set
    // again; the bytes must not change.
    for (int kmh = 0; kmh <= speed.maximum; ++kmh) {
        // stoi drops the fraction ("86.4" gives 86), and the min keeps the result within the row's
        // maximum, since a shown value such as "255.6" can exceed the km/h entered.
        const int again = std::min(std::stoi(carriedText(speed, kmh)), speed.maximum);
        EXPECT_EQ(encodeSetRow(speed, {again}), encodeSetRow(speed, {kmh})) << kmh;
    }
}

TEST(ParamRows, ListRowsSendThePositionsByte)
{
    // A list row sends the byte its row table gives for the chosen position, not the position
    // itself.
    struct Case {
        int button, position, byte;
    } cases[] = {
        {Param2Page::SetMix, 0, 0x00},        {Param2Page::SetMix, 1, 0x01},      {Param2Page::SetMix, 2, 0x80},
        {Param2Page::SetMix, 3, 0x81},        {Param2Page::RcRate, 0, 10},        {Param2Page::RcRate, 8, 0x32},
        {Param2Page::TelemetryRate, 0, 0x01}, {Param2Page::TelemetryRate, 9, 10}, {Param2Page::Installation, 0, 0},
        {Param2Page::Installation, 3, 3},
    };
    // listByte takes the row's byte table and the selected position.
    for (const Case &c : cases) {
        const ListRow *row = findListRow(c.button);
        ASSERT_NE(row, nullptr) << c.button;
        EXPECT_EQ(listByte(row->byte, c.position), c.byte) << c.button << " at " << c.position;
    }
    // Each list row's command code is fixed as well as its position bytes.
    EXPECT_EQ(findListRow(Param2Page::RcRate)->code, 0x90);
    EXPECT_EQ(findListRow(Param2Page::TelemetryRate)->code, 0x91);
    EXPECT_EQ(findListRow(Param2Page::SetMix)->code, 0xD1);
    EXPECT_EQ(findListRow(Param2Page::Installation)->code, 0x83);
    EXPECT_EQ(findListRow(Param2Page::Installation)->confirmText, 9); // the one list row that asks
    EXPECT_EQ(findListRow(Param2Page::SetMix)->confirmText, 0);
}

TEST(ParamRows, ServoReversalOneByteAServo)
{
    // One flag per servo box, in SERVO_BOXES order; the command is 0xD0 followed by one byte per
    // servo, 0x10 where reversed and 0x01 where not.
    struct Case {
        std::array<bool, 6> reversed;
        std::vector<int> bytes;
    } cases[] = {
        {{false, false, false, true, false, false}, {0xD0, 0x01, 0x01, 0x01, 0x10, 0x01, 0x01}}, // rudder
        {{true, false, false, false, false, false}, {0xD0, 0x10, 0x01, 0x01, 0x01, 0x01, 0x01}}, // aileron
        {{false, false, false, false, false, true}, {0xD0, 0x01, 0x01, 0x01, 0x01, 0x01, 0x10}}, // camera
        {{true, true, true, true, true, true}, {0xD0, 16, 16, 16, 16, 16, 16}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(servoReverseCommand(c.reversed), c.bytes);
    // These two checks pin the box order that the per-servo bytes rely on: the fourth box is the
    // rudder, the fifth the parachute.
    EXPECT_EQ(SERVO_BOXES[3], Param2Page::ReverseRudder);
    EXPECT_EQ(SERVO_BOXES[4], Param2Page::ReverseParachute);
}

TEST(ParamRows, FixedRows)
{
    // Rows whose bytes never change, keyed by page and button, with the control they name and the
    // confirmation text they ask for.
    struct Case {
        int page, button;
        std::vector<int> bytes;
        int nameControl, confirmText;
    } cases[] = {
        {PAGE_PARAM1, Param1Page::Read, {0xBA}, Param1Page::FlightGroup, 0},
        {PAGE_PARAM1, Param1Page::Save, {0x86}, 0, 0},
        {PAGE_PARAM2, Param2Page::ReadReverse, {0xDA}, Param2Page::ServoGroup, 0},
        {PAGE_PARAM2, Param2Page::ReadMix, {0xDC}, Param2Page::MixGroup, 0},
        {PAGE_PARAM2, Param2Page::GyroSelfTest, {0x80, 0x00}, 0, 0},
        {PAGE_PARAM2, Param2Page::GyroInit, {0x82}, 0, 8},
        {PAGE_PARAM2, Param2Page::RecordServoNeutral, {0x88}, 0, 0},
    };
    for (const Case &c : cases) {
        const FixedRow *row = findFixedRow(c.page, c.button);
        ASSERT_NE(row, nullptr) << c.button;
        // A fixed row's byte array may hold more than it uses, so only its first count bytes are
        // compared.
        EXPECT_EQ(std::vector<int>(row->bytes.begin(), row->bytes.begin() + row->count), c.bytes) << c.button;
        EXPECT_EQ(row->nameControl, c.nameControl) << c.button;
        EXPECT_EQ(row->confirmText, c.confirmText) << c.button;
    }
    // The same identifier on the other page is another control.
    EXPECT_EQ(findFixedRow(PAGE_PARAM2, Param1Page::Read), nullptr);
    EXPECT_EQ(findFixedRow(PAGE_PARAM1, Param2Page::ReadReverse), nullptr);
}

} // namespace
