/*
 * Maps each command code to the operator controls that its acknowledgement frame clears. Every
 * entry names a page and up to five control identifiers, of which only the first `count` are used.
 * markAcknowledgements looks a received code up here and sets the acknowledged flag of each listed
 * control through the SenderDirectory, so that the button's pending look ends. A code may appear
 * in more than one entry, and every matching entry is applied: AUTO_LAND marks both a control page
 * button and a main window control.
 */
#include "AckTable.h"

#include "CommandSender.h"
#include "wire/Protocol.h"

namespace {

// Route upload (ROUTE_UPLOAD, ROUTE_POINT) is completed by the route transfer
// itself.
using namespace wire::command;

// clang-format off
constexpr AckEntry ACK_TABLE[] = {
    {GYRO_INIT, PAGE_PARAM2, {Param2Page::GyroInit}, 1},
    {INSTALLATION, PAGE_PARAM2, {Param2Page::Installation}, 1},
    {PHOTO_BY_DISTANCE, PAGE_CONTROL, {ControlPage::PhotoTrigger}, 1},
    {STORE_PARAMS, PAGE_PARAM1, {Param1Page::Save}, 1},
    {STORE_ROUTE, PAGE_ROUTE, {RoutePage::Storage}, 1},
    {RECORD_SERVO_NEUTRAL, PAGE_PARAM2, {Param2Page::RecordServoNeutral}, 1},
    {RC_RATE, PAGE_PARAM2, {Param2Page::RcRate}, 1},
    {TELEMETRY_RATE, PAGE_PARAM2, {Param2Page::TelemetryRate}, 1},
    {AUTO_RETURN, PAGE_CONTROL, {ControlPage::AutoReturn}, 1},
    {RC_ENABLE, PAGE_CONTROL, {ControlPage::RcEnable}, 1},
    {PHOTO_DELAY, PAGE_PARAM1, {Param1Page::SetPhotoDelay}, 1},
    {TARGET_SPEED, PAGE_PARAM1, {Param1Page::SetTargetSpeed}, 1},
    {TARGET_ALTITUDE, PAGE_PARAM1, {Param1Page::SetTargetAltitude}, 1},
    {CIRCLE_RADIUS, PAGE_PARAM1, {Param1Page::SetCircleRadius}, 1},
    {PHOTO_INTERVAL, PAGE_PARAM1, {Param1Page::SetPhotoInterval}, 1},
    {TAKE_PHOTO, PAGE_CONTROL, {ControlPage::TakePhoto}, 1},
    {AUTO_PHOTO, PAGE_CONTROL, {ControlPage::AutoPhoto}, 1},
    {RC_SOURCE, PAGE_CONTROL, {ControlPage::RcSource}, 1},
    {CLICK_POINT, PAGE_CONTROL, {ControlPage::SetClickPoint}, 1},
    {SERVO_REVERSE, PAGE_PARAM2, {Param2Page::SetReverse}, 1},
    {MIXING, PAGE_PARAM2, {Param2Page::SetMix}, 1},
    {CONTROL_MODE, PAGE_CONTROL, {ControlPage::ModeRc, ControlPage::ModeRpv, ControlPage::ModeNav}, 3},
    {NAV_MODE, PAGE_CONTROL, {ControlPage::PathNav, ControlPage::ClickPoint}, 2},
    {AUTO_ACTION, PAGE_CONTROL,
     {ControlPage::ReturnHome, ControlPage::Circle, ControlPage::AutoTakeoff, ControlPage::AutoLandHidden,
      ControlPage::CancelMode},
     5},
    {ROUTE_LOOP, PAGE_CONTROL, {ControlPage::RouteLoop}, 1},
    {AUTO_LAND, PAGE_CONTROL, {ControlPage::AutoLand}, 1},
    {AUTO_LAND, PAGE_MAIN, {MainWindow::HiddenLanding}, 1},
    {GAINS_TURN, PAGE_PARAM1, {Param1Page::SetTurn}, 1},
    {GAINS_ALTITUDE, PAGE_PARAM1, {Param1Page::SetAltitude}, 1},
    {GAINS_THROTTLE, PAGE_PARAM1, {Param1Page::SetThrottle}, 1},
    {GAINS_ROUTE, PAGE_PARAM1, {Param1Page::SetRoute}, 1},
    {GAINS_PITCH, PAGE_PARAM1, {Param1Page::SetPitch}, 1},
    {GAINS_ROLL, PAGE_PARAM1, {Param1Page::SetRoll}, 1},
    {CRUISE_THROTTLE, PAGE_PARAM1, {Param1Page::SetCruiseThrottle}, 1},
    {TAKEOFF_PITCH, PAGE_PARAM1, {Param1Page::SetTakeoffPitch}, 1},
    // The take-off throttle: acknowledged like its neighbours, or every
    // confirmed setting would read as a failure.
    {TAKEOFF_THROTTLE, PAGE_PARAM1, {Param1Page::SetTakeoffThrottle}, 1},
    {TAKEOFF_SPEED, PAGE_PARAM1, {Param1Page::SetTakeoffSpeed}, 1},
};
// clang-format on

} // namespace

bool markAcknowledgements(std::uint8_t code, SenderDirectory *controls)
{
    // Stays false only when no entry carries the code. A null directory still counts the code as
    // known, because markAcknowledged then just returns.
    bool known = false;
    // The whole table is scanned with no early exit, because a repeated code such as AUTO_LAND
    // must mark the controls of every one of its entries.
    for (const AckEntry &entry : ACK_TABLE) {
        if (entry.code != code)
            continue;
        known = true;
        // Only the first `count` slots are read: CONTROL_MODE, with count 3, marks ModeRc, ModeRpv
        // and ModeNav and ignores its two zeroed slots.
        for (int i = 0; i < entry.count; ++i)
            markAcknowledged(controls, entry.page, entry.controls[i]);
    }
    return known;
}
