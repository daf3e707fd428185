/*
 * Holds the configuration pages' command rows as static tables and turns a row plus its values
 * into the bytes for the link. A page looks up its row by button id: Set rows by button, list rows
 * by button, fixed rows by page and button. Each lookup is a linear scan that returns a pointer
 * into a static table, or null when nothing matches. Set rows then go through encodeSetRow, list
 * rows through listByte, and the servo boxes through servoReverseCommand. Every command vector
 * starts with the row's code.
 */
#include "ParamRows.h"

#include "controls/ControlIds.h"
#include "wire/Protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace params {

namespace {

using namespace wire::command;
namespace P1 = Param1Page;
namespace P2 = Param2Page;

constexpr int GAIN_MAX = 99;

// km/h in the field, whole metres per second (rounded) on the link.
int speedByte(int kmh) { return static_cast<int>(std::trunc(kmh / 3.6 + 0.5)); }

// clang-format off
constexpr SetRow SET_ROWS[] = {
    {P1::SetTargetSpeed, P1::TargetSpeedLabel, {P1::TargetSpeedEdit}, 1, 0, 255, TARGET_SPEED, Encoding::Speed},
    {P1::SetTargetAltitude, P1::TargetAltitudeLabel, {P1::TargetAltitudeEdit}, 1, 0, 9000, TARGET_ALTITUDE,
     Encoding::Word},
    {P1::SetCircleRadius, P1::CircleRadiusLabel, {P1::CircleRadiusEdit}, 1, 0, 1024, CIRCLE_RADIUS, Encoding::Word},
    {P1::SetPhotoInterval, P1::PhotoIntervalLabel, {P1::PhotoIntervalEdit}, 1, 0, 9999, PHOTO_INTERVAL,
     Encoding::Word},
    {P1::SetCruiseThrottle, P1::CruiseThrottleLabel, {P1::CruiseThrottleEdit}, 1, 0, 99, CRUISE_THROTTLE,
     Encoding::Byte},
    {P1::SetPhotoDelay, P1::PhotoDelayLabel, {P1::PhotoDelayEdit}, 1, 0, 65535, PHOTO_DELAY, Encoding::Word},
    {P1::SetTurn, P1::TurnLabel, {P1::TurnP, P1::TurnI, P1::TurnD}, 3, 0, GAIN_MAX, GAINS_TURN, Encoding::Byte},
    {P1::SetAltitude, P1::AltitudeLabel, {P1::AltitudeP, P1::AltitudeI, P1::AltitudeD}, 3, 0, GAIN_MAX,
     GAINS_ALTITUDE, Encoding::Byte},
    {P1::SetThrottle, P1::ThrottleLabel, {P1::ThrottleP, P1::ThrottleI, P1::ThrottleD}, 3, 0, GAIN_MAX,
     GAINS_THROTTLE, Encoding::Byte},
    {P1::SetRoute, P1::RouteLabel, {P1::RouteP, P1::RouteI, P1::RouteD}, 3, 0, GAIN_MAX, GAINS_ROUTE,
     Encoding::Byte},
    {P1::SetPitch, P1::PitchLabel, {P1::PitchP, P1::PitchI, P1::PitchD}, 3, 0, GAIN_MAX, GAINS_PITCH,
     Encoding::Byte},
    {P1::SetRoll, P1::RollLabel, {P1::RollP, P1::RollI, P1::RollD}, 3, 0, GAIN_MAX, GAINS_ROLL, Encoding::Byte},
    {P1::SetTakeoffPitch, P1::TakeoffPitchLabel, {P1::TakeoffPitchEdit}, 1, 0, 90, TAKEOFF_PITCH, Encoding::Byte},
    {P1::SetTakeoffSpeed, P1::TakeoffSpeedLabel, {P1::TakeoffSpeedEdit}, 1, 0, 99, TAKEOFF_SPEED, Encoding::Byte},
    {P1::SetTakeoffThrottle, P1::TakeoffThrottleLabel, {P1::TakeoffThrottleEdit}, 1, 0, 99, TAKEOFF_THROTTLE,
     Encoding::Byte},
};
// clang-format on

constexpr int ASK_INSTALLATION = 9;
// Language-text number asked yes or no before the gyro initialisation is sent; the row carries it
// as its confirmText.
constexpr int ASK_GYRO_INIT = 8;

// The list's selected position goes through listByte with the row's kind; only the installation
// row asks for confirmation first.
constexpr ListRow LIST_ROWS[] = {
    {P2::SetMix, P2::MixList, MIXING, ListByte::Mixing, 0},
    {P2::TelemetryRate, P2::TelemetryRateList, TELEMETRY_RATE, ListByte::PositionPlusOne, 0},
    {P2::RcRate, P2::RcRateList, RC_RATE, ListByte::RcRate, 0},
    {P2::Installation, P2::InstallationList, INSTALLATION, ListByte::Position, ASK_INSTALLATION},
};

// count says how many of the two bytes go out, so only the gyro self test sends its code followed
// by 0x00. nameControl names the group whose text follows the Read buttons' captions.
constexpr FixedRow FIXED_ROWS[] = {
    {PAGE_PARAM1, P1::Read, {READ_FLIGHT_PARAMS}, 1, P1::FlightGroup, 0},
    {PAGE_PARAM1, P1::Save, {STORE_PARAMS}, 1, 0, 0},
    {PAGE_PARAM2, P2::ReadReverse, {READ_SERVO_REVERSE}, 1, P2::ServoGroup, 0},
    {PAGE_PARAM2, P2::ReadMix, {READ_MIXING}, 1, P2::MixGroup, 0},
    {PAGE_PARAM2, P2::GyroSelfTest, {GYRO_SELF_TEST, 0x00}, 2, 0, 0},
    {PAGE_PARAM2, P2::GyroInit, {GYRO_INIT}, 1, 0, ASK_GYRO_INIT},
    {PAGE_PARAM2, P2::RecordServoNeutral, {RECORD_SERVO_NEUTRAL}, 1, 0, 0},
};

// A linear search over one of the static tables; the returned pointer stays valid for the life of
// the program because the tables are never rebuilt.
template <typename Row, typename Match> const Row *find(std::span<const Row> rows, Match match)
{
    const auto it = std::find_if(rows.begin(), rows.end(), match);
    return it == rows.end() ? nullptr : &*it;
}

} // namespace

const std::array<int, 6> SERVO_BOXES = {P2::ReverseAileron, P2::ReverseElevator,  P2::ReverseThrottle,
                                        P2::ReverseRudder,  P2::ReverseParachute, P2::ReversePhoto};

std::span<const SetRow> setRows() { return SET_ROWS; }
std::span<const ListRow> listRows() { return LIST_ROWS; }
std::span<const FixedRow> fixedRows() { return FIXED_ROWS; }

const SetRow *findSetRow(int button)
{
    return find(setRows(), [button](const SetRow &r) { return r.button == button; });
}

const ListRow *findListRow(int button)
{
    return find(listRows(), [button](const ListRow &r) { return r.button == button; });
}

// Both the page and the button must match, since this one table serves both pages.
const FixedRow *findFixedRow(int page, int button)
{
    return find(fixedRows(), [page, button](const FixedRow &r) { return r.page == page && r.button == button; });
}

// Only the first row.fields values are read. Target altitude 1200 as a Word gives code, 4, 176
// (1200 is 0x4B0). Gains 12, 3, 40 as Bytes give code, 12, 3, 40. A speed of 85 km/h gives code,
// 24, because 85 / 3.6 + 0.5 = 24.11 is truncated.
std::vector<int> encodeSetRow(const SetRow &row, const std::array<int, 3> &values)
{
    std::vector<int> bytes {row.code};
    for (int i = 0; i < row.fields; ++i) {
        const int v = values[static_cast<std::size_t>(i)];
        switch (row.encoding) {
        case Encoding::Speed:
            bytes.push_back(speedByte(v));
            break;
        case Encoding::Byte:
            // Only the low byte is kept; the values are clamped to the row's range before they
            // arrive.
            bytes.push_back(v & 0xFF);
            break;
        case Encoding::Word:
            bytes.push_back((v >> 8) & 0xFF);
            bytes.push_back(v & 0xFF);
            break;
        }
    }
    return bytes;
}

// Speed rows go through the same rounding as encodeSetRow and back to km/h, so the text matches
// what a later read shows.
std::string carriedText(const SetRow &row, int value)
{
    if (row.encoding != Encoding::Speed)
        return std::to_string(value);
    // As the read of the flight parameters shows it: the byte times 3.6, one decimal.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", (speedByte(value) & 0xFF) * 3.6);
    return text;
}

int listByte(ListByte kind, int position)
{
    switch (kind) {
    case ListByte::PositionPlusOne:
        return (position + 1) & 0xFF;
    case ListByte::RcRate:
        // Position 0 gives 10 Hz and position 8 gives 50 Hz.
        return (position * 5 + 10) & 0xFF;
    case ListByte::Position:
        return position & 0xFF;
    case ListByte::Mixing:
        // Position 1 gives 0x01, position 2 gives 0x80 and position 3 gives 0x81.
        return ((position & 2) << 6) | (position & 1);
    }
    // Reached only for a value outside the four kinds.
    return 0;
}

std::vector<int> servoReverseCommand(const std::array<bool, 6> &reversed)
{
    std::vector<int> bytes {SERVO_REVERSE};
    // Six bytes follow the code, one for each box. Reversing only the first box gives
    // SERVO_REVERSE, 16, 1, 1, 1, 1, 1.
    for (bool r : reversed)
        bytes.push_back(r ? 16 : 1);
    return bytes;
}

} // namespace params
