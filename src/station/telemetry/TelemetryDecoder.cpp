/*
 * Decodes each frame body the receiver hands over into TelemetryState, the map, the route and the
 * Control and Param pages. onFrame marks a frame seen and records the four telemetry types while
 * replay is stopped. It then drops a type missing from EXTENTS or a body too short for the highest
 * byte its handler reads, and dispatches the rest by type. Navigation fixes pass through FixFilter
 * first; status frames feed its clock, and photo places are checked against it. Read-back frames
 * fill the page controls and settle the head of the command queue.
 */
#include "TelemetryDecoder.h"

#include "link/AckTable.h"
#include "link/DataLink.h"
#include "wire/FieldCodec.h"
#include "wire/Protocol.h"
#include "text/LanguageTable.h"

#include <cmath>

using namespace wire;

namespace {

// The highest body position each type reads.
struct Extent {
    std::uint8_t type;
    int highest;
};
// clang-format off
constexpr Extent EXTENTS[] = {
    {frame::NAVIGATION, 26},    {frame::STATUS, 41},       {frame::ATTITUDE, 15},       {frame::PHOTO, 9},
    {frame::ACKNOWLEDGE, 2},    {frame::GYRO_TEST, 5},     {frame::FLIGHT_PARAMS, 11},  {frame::CONTROL_PARAMS, 23},
    {frame::SERVO_REVERSE, 2}, {frame::MIXING, 2},        {frame::ROUTE_SIZE, 2},     {frame::ROUTE_POINT, 12},
};
// clang-format on

// The Control page's switch buttons: the bit that sets them and their two
// captions (text numbers when set and when clear).
struct SwitchButton {
    int byte;
    int bit;
    int control;
    int textSet;
    int textClear;
};
// clang-format off
constexpr SwitchButton SWITCHES[] = {
    {3, 5, ControlPage::AutoPhoto, 60, 59},
    {2, 5, ControlPage::AutoReturn, 62, 61},
    {2, 7, ControlPage::PhotoTrigger, 64, 63}, // by distance or by time
    {3, 3, ControlPage::RcSource, 66, 65},     // RC or data-radio RC
    {3, 7, ControlPage::RouteLoop, 68, 67},
    {3, 4, ControlPage::RcEnable, 70, 69},
};
// clang-format on

// Control parameters in their read-back frame: the edits of the Param1 page
// and their bytes.
struct EditByte {
    int control;
    int position;
};
// clang-format off
constexpr EditByte CONTROL_PARAMS[] = {
    {Param1Page::TurnP, 2},     {Param1Page::TurnI, 3},      {Param1Page::TurnD, 4},
    {Param1Page::AltitudeP, 5}, {Param1Page::AltitudeI, 6},  {Param1Page::AltitudeD, 7},
    {Param1Page::ThrottleP, 8}, {Param1Page::ThrottleI, 9},  {Param1Page::ThrottleD, 10},
    {Param1Page::RouteP, 11},   {Param1Page::RouteI, 12},    {Param1Page::RouteD, 13},
    {Param1Page::PitchP, 14},   {Param1Page::PitchI, 15},    {Param1Page::PitchD, 16},
    {Param1Page::RollP, 17},    {Param1Page::RollI, 18},     {Param1Page::RollD, 19},
    {Param1Page::TakeoffPitchEdit, 21}, {Param1Page::TakeoffThrottleEdit, 22}, {Param1Page::TakeoffSpeedEdit, 23},
};
// clang-format on

// Bits 0 to 5 of the servo reversal read-back, in order.
constexpr int SERVO_REVERSE_BOXES[] = {Param2Page::ReverseAileron,   Param2Page::ReverseElevator,
                                       Param2Page::ReverseThrottle,  Param2Page::ReverseRudder,
                                       Param2Page::ReverseParachute, Param2Page::ReversePhoto};

bool bit(std::uint8_t byte, int n) { return (byte >> n) & 1; }

} // namespace

TelemetryDecoder::TelemetryDecoder(TelemetryState &state, CommandQueue &queue, StatusMessage &status, DataLink &link)
    : state_(state), queue_(queue), status_(status), link_(link)
{}

// The length counts the body through its highest position, plus checksum and end byte. A STATUS
// body read up to position 41 needs 44 bytes. A type missing from the table gives 0, which onFrame
// takes as unknown.
int TelemetryDecoder::minimumLength(std::uint8_t type)
{
    for (const Extent &e : EXTENTS)
        if (e.type == type)
            return e.highest + 3; // then the checksum and the end byte
    return 0;
}

void TelemetryDecoder::onFrame(FrameBody &body)
{
    state_.frame_seen = true;
    const std::uint8_t type = body.type();
    // The tag is picked by the type's offset from NAVIGATION, which relies on the four types being
    // consecutive numbers. Recording comes before the length check, so a short frame is still
    // recorded.
    if (recorder_ && type >= frame::NAVIGATION && type <= frame::PHOTO && link_.replayStopped()) {
        static const char *const TAGS[4] = {"#DATA1", "#DATA2", "#DATA3", "#DATA4"};
        recorder_->record(TAGS[type - frame::NAVIGATION], body.length(), body);
    }
    const int needed = minimumLength(type);
    if (needed == 0 || body.length() < needed)
        return;
    switch (type) {
    case frame::NAVIGATION:
        navigation(body);
        break;
    case frame::STATUS:
        status(body);
        break;
    case frame::ATTITUDE:
        attitude(body);
        break;
    case frame::PHOTO:
        photo(body);
        break;
    case frame::ACKNOWLEDGE:
        acknowledgement(body);
        break;
    case frame::GYRO_TEST:
        gyroTest(body);
        break;
    case frame::FLIGHT_PARAMS:
        flightParameters(body);
        break;
    case frame::CONTROL_PARAMS:
        controlParameters(body);
        break;
    case frame::SERVO_REVERSE:
        servoReverse(body);
        break;
    case frame::MIXING:
        mixing(body);
        break;
    case frame::ROUTE_SIZE:
        routeSize(body);
        break;
    case frame::ROUTE_POINT:
        routePoint(body);
        break;
    default:
        break;
    }
}

void TelemetryDecoder::navigation(const FrameBody &b)
{
    // Bit 6 of byte 2 marks a valid position. Without it the frame reaches the instruments at once
    // and FixFilter never sees it.
    if (!bit(b[2], 6)) {
        applyNavigation(b); // no fix to judge
        return;
    }
    // The speed word is in tenths of m/s for the filter. A raw 250 gives it 25 m/s, while
    // applyNavigation shows 250 × 0.36 = 90 km/h.
    switch (fixes_.judge(getCoord32(b.bytes + 5), getCoord32(b.bytes + 9), getU16(b.bytes + 15) / 10.0)) {
    case FixFilter::Verdict::Taken:
        heldFixes_.clear();
        applyNavigation(b);
        break;
    case FixFilter::Verdict::Held:
        // The first fix of a new chain drops frames left from a chain FixFilter has given up, so
        // heldFixes_ holds just the fixes FixFilter counts as held.
        if (fixes_.held() == 1)
            heldFixes_.clear();
        heldFixes_.push_back(b);
        break;
    case FixFilter::Verdict::Confirmed:
        // Held frames are applied in arrival order before the confirming one, so the newest fix is
        // the one left on the instruments and map.
        for (const FrameBody &held : heldFixes_)
            applyNavigation(held);
        heldFixes_.clear();
        applyNavigation(b);
        break;
    }
}

void TelemetryDecoder::applyNavigation(const FrameBody &b)
{
    TelemetryState &s = state_;
    const std::uint8_t *p = b.bytes;
    s.latitude = static_cast<float>(getCoord32(p + 5));
    s.longitude = static_cast<float>(getCoord32(p + 9));
    s.gps_speed = static_cast<float>(getU16(p + 15) * 0.36);
    s.gps_altitude = static_cast<float>(getExt16(p + 17));
    s.altitude = static_cast<float>(getExt16(p + 21));
    s.target_distance = static_cast<float>(getU16(p + 23));
    // The low four bits of byte 2 count satellites. Bit 6 is the fix flag and bit 7 the photo
    // interval unit.
    s.satellites = static_cast<float>(p[2] & 0x0F);

    // Bits 0–1 of byte 3 select RC (0), RPV (1) or navigation (2); a 3 lights none of them.
    const int control = p[3] & 3;
    s.mode_rc = control == 0;
    s.mode_rpv = control == 1;
    s.mode_nav = control == 2;
    const int navigation = p[4] & 3;
    s.mode_path_nav = navigation == 2;
    s.mode_click_point = navigation == 1;
    // Bits 2–4 of byte 4 hold the automatic mode. Zero lights return home, so any frame with those
    // bits clear shows it. Byte 4 = 0x0A gives path navigation and auto takeoff.
    const int automatic = p[4] & 0x1C;
    s.mode_rth = automatic == 0;
    s.mode_circle = automatic == 0x04;
    s.mode_auto_takeoff = automatic == 0x08;
    s.mode_auto_land = bit(p[3], 6);
    if (controls_) {
        const struct {
            int control;
            bool lit;
            // clang-format off
        } modes[] = {{ControlPage::ModeRc, s.mode_rc},           {ControlPage::ModeRpv, s.mode_rpv},
                     {ControlPage::ModeNav, s.mode_nav},         {ControlPage::PathNav, s.mode_path_nav},
                     {ControlPage::ClickPoint, s.mode_click_point}, {ControlPage::ReturnHome, s.mode_rth},
                     {ControlPage::Circle, s.mode_circle},       {ControlPage::AutoTakeoff, s.mode_auto_takeoff},
                     {ControlPage::AutoLand, s.mode_auto_land}};
        // clang-format on
        for (const auto &m : modes)
            controls_->setLit(PAGE_CONTROL, m.control, m.lit);
    }

    // The heading word is in hundredths: a raw 9000 becomes 90.
    s.heading = static_cast<float>(getU16(p + 13) / 100.0);

    if (controls_) {
        const LanguageTable &text = LanguageTable::instance();
        for (const SwitchButton &sw : SWITCHES)
            controls_->setLit(PAGE_CONTROL, sw.control, bit(p[sw.byte], sw.bit), text.text(sw.textSet),
                              text.text(sw.textClear));
        controls_->setTwoStateText(PAGE_PARAM1, Param1Page::PhotoIntervalUnit, bit(p[2], 7));
    }

    // The division truncates toward zero: a raw -25 gives -2.
    s.side_offset = static_cast<std::int32_t>(getSm16(p + 25) / 10);

    // The map follows the aircraft only on a valid position. status() also waits for
    // position_valid before drawing the current leg.
    s.position_valid = bit(p[2], 6);
    if (s.position_valid && map_)
        map_->UpdateAircraft(s.heading, static_cast<int>(s.altitude), getCoord32(p + 5), getCoord32(p + 9));
}

void TelemetryDecoder::status(FrameBody &b)
{
    TelemetryState &s = state_;
    std::uint8_t *p = b.bytes;
    s.temperature = static_cast<float>(getS8(p + 34));
    s.data_radio_rate = static_cast<float>(p[41]);
    s.target_waypoint = static_cast<float>(p[2]);
    s.battery1_voltage = static_cast<float>(getU16(p + 25) / 10.0);
    s.battery2_voltage = static_cast<float>(p[27] / 10.0);
    s.current = static_cast<float>(getU16(p + 35) / 10.0);
    s.consumed_charge = static_cast<float>(getU16(p + 37));
    s.gps_data_rate = static_cast<float>(p[39]);
    s.target_speed = static_cast<float>(getU16(p + 7) * 0.36);
    s.target_altitude = static_cast<float>(getSm16(p + 5));
    s.ahrs_rate = static_cast<float>(p[40]);

    auto alarm = [&s](std::uint32_t flag, bool on) {
        s.alarm_flags = on ? s.alarm_flags | flag : s.alarm_flags & ~flag;
    };
    // Each status frame sets or clears these alarms. An alarm therefore lasts exactly while its
    // rate stays under 3.
    alarm(TelemetryState::ALARM_GPS_DOWN, p[39] < 3);
    alarm(TelemetryState::ALARM_RADIO_DOWN, p[41] < 3);

    s.clock_hour = p[28];
    s.clock_minute = p[29];
    s.clock_second = p[30];
    s.clock_month = p[31];
    s.clock_day = p[32];
    s.clock_year = p[33];
    // The vehicle clock also feeds FixFilter, whose allowance grows with the seconds since the
    // last believed fix.
    fixes_.clockReading(p[28], p[29], p[30]);

    if (!s.position_valid)
        return;
    double startLat = 0, startLon = 0;
    bool startKnown = false;
    // There is no leg start when the target waypoint byte and the eight start bytes at 9 to 16 are
    // all zero. Copying bytes 17–24 over them writes into the frame body itself, which is why
    // status takes it non-const.
    bool noStart = p[2] == 0;
    for (int i = 9; i <= 16 && noStart; ++i)
        noStart = p[i] == 0;
    if (noStart) {
        // Circling or heading home: the leg starts at the return point when
        // there is one, else it collapses onto its end.
        if (map_ && map_->returnPoint(startLon, startLat))
            startKnown = true;
        else
            for (int i = 0; i < 8; ++i)
                p[9 + i] = p[17 + i];
    }
    if (!startKnown) {
        startLat = getCoord32(p + 9);
        startLon = getCoord32(p + 13);
    }
    // Both points go longitude first. The end's longitude is read at 21 and its latitude at 17,
    // while the start's latitude is at 9 and its longitude at 13.
    if (map_)
        map_->SetCurrentLeg(startLon, startLat, getCoord32(p + 21), getCoord32(p + 17), getSm16(p + 5));
}

void TelemetryDecoder::attitude(const FrameBody &b)
{
    TelemetryState &s = state_;
    const std::uint8_t *p = b.bytes;
    // Angles are in tenths, so a raw -153 is -15.3; servo positions are in halves.
    s.pitch = static_cast<float>(getSm16(p + 2) / 10.0);
    s.roll = static_cast<float>(getSm16(p + 4) / 10.0);
    s.servo_aileron = static_cast<float>(getSm16(p + 6) * 0.5);
    s.servo_elevator = static_cast<float>(getSm16(p + 8) * 0.5);
    s.servo_throttle = static_cast<float>(getSm16(p + 10) * 0.5);
    s.servo_rudder = static_cast<float>(getSm16(p + 12) * 0.5);
    s.ahrs_error = static_cast<float>(getSm16(p + 14));
    // The alarm is raised above 500 and cleared at or below it, again on every frame.
    if (static_cast<int>(s.ahrs_error) > 500)
        s.alarm_flags |= TelemetryState::ALARM_ATTITUDE;
    else
        s.alarm_flags &= ~static_cast<std::uint32_t>(TelemetryState::ALARM_ATTITUDE);
}

void TelemetryDecoder::photo(const FrameBody &b)
{
    // These coordinates are in 1/600000 of a degree, read by getLe32 rather than getCoord32. A raw
    // 18000000 is 30 degrees.
    const double latitude = getLe32(b.bytes + 2) / 600000.0;
    const double longitude = getLe32(b.bytes + 6) / 600000.0;
    // A place the aircraft could not reach is dropped and added to FixFilter's rejected count. It
    // is judged against the last believed fix, not a held one.
    if (!fixes_.plausiblePlace(latitude, longitude))
        return;
    state_.photo_latitude = static_cast<float>(latitude);
    state_.photo_longitude = static_cast<float>(longitude);
    if (map_)
        map_->AddPhotoMark(state_.photo_longitude, state_.photo_latitude);
}

void TelemetryDecoder::acknowledgement(const FrameBody &b)
{
    // Every acknowledgement marks its command's controls, and route codes also advance the route
    // transfer. A ROUTE_POINT acknowledgement is used only when the body is at least six bytes,
    // with the point index at byte 3.
    markAcknowledgements(b[2], controls_);
    if (!route_)
        return;
    if (b[2] == command::ROUTE_UPLOAD)
        route_->onUploadAccepted();
    else if (b[2] == command::ROUTE_POINT && b.length() >= 6) // the point's index follows the code
        route_->onPointStored(b[3]);
}

void TelemetryDecoder::routeSize(const FrameBody &b)
{
    if (route_)
        route_->onRouteSize(b[2]);
}

void TelemetryDecoder::routePoint(const FrameBody &b)
{
    // The altitude is truncated toward zero before it reaches the route.
    if (route_)
        route_->onRoutePoint(b[2], getCoord32(b.bytes + 3), getCoord32(b.bytes + 7),
                             static_cast<int>(std::trunc(getExt16(b.bytes + 11))));
}

void TelemetryDecoder::gyroTest(const FrameBody &b)
{
    markAcknowledged(controls_, PAGE_PARAM2, Param2Page::GyroSelfTest);
    // The test is done: its command completes here, so that the success
    // message does not replace the result at the queue's next check.
    CommandSender *test = controls_ ? controls_->sender(PAGE_PARAM2, Param2Page::GyroSelfTest) : nullptr;
    // Only the self-test's own command is completed, so a different command at the head of the
    // queue is left to its own answer.
    if (test && !queue_.empty() && queue_.head().sender == test)
        queue_.complete_head(true);
    // Shows the result byte and the three axes in tenths: a raw X of -12 reads X:-1.2.
    status_.set(QString::asprintf("%d , X:%.1f , Y:%.1f , Z:%.1f ", b[2], getS8(b.bytes + 3) / 10.0,
                                  getS8(b.bytes + 4) / 10.0, getS8(b.bytes + 5) / 10.0));
}

void TelemetryDecoder::flightParameters(const FrameBody &b)
{
    // Flight parameters are used only as the answer to the Read command at the head of the queue;
    // a frame arriving otherwise is ignored.
    if (!controls_ || queue_.empty())
        return;
    CommandSender *read = controls_->sender(PAGE_PARAM1, Param1Page::Read);
    if (!read || queue_.head().sender != read)
        return;
    queue_.complete_head(true);
    const std::uint8_t *p = b.bytes;
    // The speed byte is multiplied by 3.6: a raw 25 shows 90.0.
    controls_->setControlText(PAGE_PARAM1, Param1Page::TargetSpeedEdit, QString::asprintf("%.1f", p[2] * 3.6));
    controls_->setControlText(PAGE_PARAM1, Param1Page::TargetAltitudeEdit, QString::number(getU16(p + 3)));
    controls_->setControlText(PAGE_PARAM1, Param1Page::CircleRadiusEdit, QString::number(getU16(p + 5)));
    controls_->setControlText(PAGE_PARAM1, Param1Page::PhotoIntervalEdit, QString::number(getU16(p + 7)));
    controls_->setControlText(PAGE_PARAM1, Param1Page::CruiseThrottleEdit, QString::number(p[9]));
    controls_->setControlText(PAGE_PARAM1, Param1Page::PhotoDelayEdit, QString::number(getU16(p + 10)));
    // The flight parameters are in; ask for the control parameters next.
    read->setAcknowledged(false);
    submit_command(read->caption() + QLatin1Char(' ') + controls_->controlText(PAGE_PARAM1, Param1Page::GainsGroup),
                   &link_, read, {command::READ_CONTROL_PARAMS});
}

void TelemetryDecoder::controlParameters(const FrameBody &b)
{
    if (!controls_)
        return;
    markAcknowledged(controls_, PAGE_PARAM1, Param1Page::Read);
    // Nothing checks the queue head here: the control parameters are written, and the outcome
    // reported, whenever the frame arrives.
    queue_.report(CommandOutcome::Answered, controls_->controlText(PAGE_PARAM1, Param1Page::Read));
    for (const EditByte &e : CONTROL_PARAMS)
        controls_->setControlText(PAGE_PARAM1, e.control, QString::number(b[static_cast<std::size_t>(e.position)]));
}

void TelemetryDecoder::servoReverse(const FrameBody &b)
{
    if (controls_)
        for (int i = 0; i < 6; ++i)
            controls_->setChecked(PAGE_PARAM2, SERVO_REVERSE_BOXES[i], bit(b[2], i));
    markAcknowledged(controls_, PAGE_PARAM2, Param2Page::ReadReverse);
}

void TelemetryDecoder::mixing(const FrameBody &b)
{
    if (controls_)
        controls_->selectEntry(PAGE_PARAM2, Param2Page::MixList, (b[2] >> 6) | (b[2] & 1));
    markAcknowledged(controls_, PAGE_PARAM2, Param2Page::ReadMix);
}
