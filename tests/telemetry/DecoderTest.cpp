// The telemetry decoder: each frame type's effect on the state and on the
// receivers that stand for the buttons, pages, map and recorder.
#include "link/DataLink.h"
#include "FakeControls.h"
#include "wire/FieldCodec.h"
#include "text/LanguageTable.h"
#include "app/CommandStatus.h"
#include "telemetry/TelemetryDecoder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace wire;

// A frame body of the given length: checksum and end byte at the end.
struct Body {
    // Bytes start zeroed, byte 0 holds the length and byte 1 the type, and done() fills the two
    // bytes after the payload. For length 29 the checksum over bytes 0 to 26 lands at 27 and the
    // end byte at 28.
    FrameBody b {};
    Body(std::uint8_t type, int length)
    {
        b[0] = static_cast<std::uint8_t>(length);
        b[1] = type;
    }
    Body &set(int position, std::uint8_t v)
    {
        b[static_cast<std::size_t>(position)] = v;
        return *this;
    }
    std::uint8_t *at(int position) { return b.bytes + position; }
    // Called again after set() to refresh the checksum; it returns the same body, so a reference
    // kept from it sees later changes.
    FrameBody &done()
    {
        const int length = b[0];
        b[static_cast<std::size_t>(length - 2)] = checksum(b.bytes, static_cast<std::size_t>(length - 2));
        b[static_cast<std::size_t>(length - 1)] = 0xAA;
        return b;
    }
};

class Decoder : public ::testing::Test {
protected:
    TelemetryState state;
    StatusMessage status;
    CommandQueue queue;
    DataLink link;
    FakeControls controls;
    FakeMap map;
    FakeRecorder recorder;
    // Declared after state, queue, status and link, which it holds by reference, so they are built
    // before it.
    TelemetryDecoder decoder {state, queue, status, link};
    platform::MessageTarget window;

    void SetUp() override
    {
        // Turns each queue outcome into the status line that the read-back tests check.
        queue.onOutcome = [this](CommandOutcome outcome, const QString &name, int transmissions) {
            status.set(commandStatusText(outcome, name, transmissions));
        };
        decoder.setControls(&controls);
        decoder.setMap(&map);
        decoder.setRecorder(&recorder);
        LanguageTable &text = LanguageTable::instance();
        const char *switches[] = {"NA Photo", "Auto Photo", "NA Return", "Auto return", "Timing-PG",  "E-Dis-PG",
                                  "RC",       "DRRC",       "Not Loop",  "Loop Rt",     "RC Disable", "RC Enable"};
        // Twelve captions at ids 59 to 70; NavigationFrame expects six of them on the switch
        // buttons, one from each adjacent pair.
        for (int i = 0; i < 12; ++i)
            text.setText(59 + i, switches[i]);
        platform::setMainWindow(&window);
        // Puts the record passed in WParam on the queue, so commands submitted in the tests land
        // in queue.
        window.setHandler(platform::MSG_QUEUE_COMMAND, [this](platform::WParam w, platform::LParam) {
            queue.enqueue(*reinterpret_cast<const CommandRecord *>(w));
            return platform::LResult(0);
        });
    }
    void TearDown() override { platform::setMainWindow(nullptr); }

    // at() throws if the decoder never touched the button, so a missing update fails the test
    // instead of reading as false.
    bool lit(int id) { return controls.lit.at({PAGE_CONTROL, id}); }

    // Length 29, so the payload runs from 2 to 26. b2 to b4 are the status bits each test chooses,
    // and every other field is fixed so that expectations can be exact.
    static FrameBody navigation(std::uint8_t b2, std::uint8_t b3, std::uint8_t b4)
    {
        Body f(0xF1, 29);
        f.set(2, b2).set(3, b3).set(4, b4);
        putCoord32(f.at(5), 25.0125);
        putCoord32(f.at(9), -110.25);
        putU16(f.at(13), 27125); // 271.25 degrees
        putU16(f.at(15), 217);   // 21.7 m/s
        putExt16(f.at(17), 6000);
        putExt16(f.at(21), 201.7);
        putU16(f.at(23), 812);
        putSm16(f.at(25), -57); // -5.7 m
        return f.done();
    }
};

TEST_F(Decoder, NavigationFrame)
{
    // 9 satellites, position valid, photo by distance; NAV, DRRC, auto
    // photo, route looping; path navigation, circle.
    FrameBody f = navigation(0x09 | 0x40 | 0x80, 0x02 | 0x08 | 0x20 | 0x80, 0x02 | 0x04);
    decoder.onFrame(f);
    // A first fix is believed with the next that agrees with it.
    EXPECT_TRUE(state.frame_seen);
    EXPECT_FALSE(state.position_valid);
    EXPECT_TRUE(map.aircraft.empty());
    // The second, identical frame confirms the fix; map.aircraft then holds two entries, so the
    // first fix is drawn once confirmed.
    decoder.onFrame(f);
    EXPECT_NEAR(state.latitude, 25.0125, 1e-5);
    EXPECT_NEAR(state.longitude, -110.25, 1e-5);
    EXPECT_NEAR(state.heading, 271.25, 1e-4);
    // The 21.7 written at 15 comes back as 78.12, which is 21.7 times 3.6.
    EXPECT_NEAR(state.gps_speed, 78.12, 1e-3);
    EXPECT_NEAR(state.gps_altitude, 6000, 1e-3);
    EXPECT_NEAR(state.altitude, 201.7, 1e-3);
    EXPECT_EQ(state.target_distance, 812);
    EXPECT_EQ(state.satellites, 9);
    // -5.7 is kept as -5, with the fraction dropped toward zero.
    EXPECT_EQ(state.side_offset, -5);
    EXPECT_TRUE(state.position_valid);
    EXPECT_TRUE(state.mode_nav && !state.mode_rc && !state.mode_rpv);
    EXPECT_TRUE(state.mode_path_nav && !state.mode_click_point);
    EXPECT_TRUE(state.mode_circle && !state.mode_rth && !state.mode_auto_takeoff);
    EXPECT_FALSE(state.mode_auto_land);

    // clang-format off
    for (auto [id, on] : std::vector<std::pair<int, bool>> {{1086, false}, {1085, false}, {1084, true},
                                                            {1083, true},  {1013, false}, {1087, false},
                                                            {1018, true},  {1088, false}, {1011, false}})
        // clang-format on
        EXPECT_EQ(lit(id), on) << id;
    const std::pair<int, const char *> captions[] = {{1001, "Auto Photo"}, {1503, "NA Return"}, {1004, "E-Dis-PG"},
                                                     {1009, "DRRC"},       {1012, "Loop Rt"},   {1002, "RC Disable"}};
    for (auto [id, caption] : captions)
        EXPECT_EQ(controls.litCaption.at({PAGE_CONTROL, id}), caption) << id;
    EXPECT_TRUE(controls.twoState.at({PAGE_PARAM1, 1076}));

    ASSERT_EQ(map.aircraft.size(), 2u);
    EXPECT_NEAR(map.aircraft[0].heading, 271.25, 1e-4);
    // 201.7 is drawn as 201.
    EXPECT_EQ(map.aircraft[0].altitude, 201);
    EXPECT_NEAR(map.aircraft[0].latitude, 25.0125, 1e-9);
    EXPECT_NEAR(map.aircraft[0].longitude, -110.25, 1e-9);

    // Automatic modes 0 and 2; RC; landing.
    FrameBody rth = navigation(0x40, 0x40, 0x00);
    // Each frame sets the mode flags from its own bits; the last frame below clears auto take-off,
    // which the frame before it set.
    decoder.onFrame(rth);
    EXPECT_TRUE(state.mode_rth && state.mode_rc && state.mode_auto_land);
    EXPECT_TRUE(lit(1087) && lit(1086) && lit(1011));
    FrameBody takeoff = navigation(0x40, 0x01, 0x08 | 0x01);
    decoder.onFrame(takeoff);
    EXPECT_TRUE(state.mode_auto_takeoff && state.mode_rpv && state.mode_click_point);
    FrameBody other = navigation(0x40, 0x01, 0x0C); // automatic mode 3: none of the three
    decoder.onFrame(other);
    EXPECT_FALSE(state.mode_rth || state.mode_circle || state.mode_auto_takeoff);
}

TEST_F(Decoder, PositionLostStopsMapUpdates)
{
    FrameBody valid = navigation(0x40, 0, 0);
    decoder.onFrame(valid);
    decoder.onFrame(valid);
    FrameBody lost = navigation(0x00, 0, 0);
    // This frame changes the state but adds no aircraft, so the map still holds the two drawn
    // before.
    decoder.onFrame(lost);
    EXPECT_FALSE(state.position_valid);
    EXPECT_EQ(map.aircraft.size(), 2u);
    // Legs need a valid position too.
    Body f2(0xF2, 44);
    decoder.onFrame(f2.done());
    EXPECT_TRUE(map.legs.empty());
}

TEST_F(Decoder, StatusFrameAlarmsClockAndLeg)
{
    FrameBody valid = navigation(0x40, 0, 0);
    decoder.onFrame(valid);
    decoder.onFrame(valid);

    // Length 44: the checksum is at 42 and the end byte at 43.
    Body f(0xF2, 44);
    f.set(2, 4);
    putSm16(f.at(5), 250);
    putU16(f.at(7), 200);
    putCoord32(f.at(9), 25.1);
    putCoord32(f.at(13), 110.1);
    putCoord32(f.at(17), 25.2);
    putCoord32(f.at(21), 110.2);
    // 119 reads as 11.9 and the single byte 50 at 27 as 5.0, both divided by ten; 75 at 35 gives
    // 7.5 the same way.
    putU16(f.at(25), 119);
    f.set(27, 50);
    const std::uint8_t clock[6] = {12, 30, 5, 6, 21, 13};
    for (int i = 0; i < 6; ++i)
        f.set(28 + i, clock[i]);
    f.set(34, 0xF9); // -7 C
    putU16(f.at(35), 75);
    putU16(f.at(37), 1234);
    f.set(39, 2).set(40, 50).set(41, 3);
    decoder.onFrame(f.done());
    EXPECT_EQ(state.target_waypoint, 4);
    EXPECT_EQ(state.target_altitude, 250);
    // 200 written at 7 reads as 20.0, and times 3.6 that gives 72.0.
    EXPECT_NEAR(state.target_speed, 72.0, 1e-4);
    EXPECT_NEAR(state.battery1_voltage, 11.9, 1e-5);
    EXPECT_NEAR(state.battery2_voltage, 5.0, 1e-5);
    // 0xF9 is -7 as a signed byte.
    EXPECT_EQ(state.temperature, -7);
    EXPECT_NEAR(state.current, 7.5, 1e-5);
    EXPECT_EQ(state.consumed_charge, 1234);
    EXPECT_EQ(state.ahrs_rate, 50);
    EXPECT_EQ(state.alarm_flags, TelemetryState::ALARM_GPS_DOWN); // b39 = 2; b41 = 3 is fine
    EXPECT_EQ(state.clock_hour, 12);
    EXPECT_EQ(state.clock_year, 13);
    ASSERT_EQ(map.legs.size(), 1u);
    EXPECT_NEAR(map.legs[0].startLon, 110.1, 1e-6);
    EXPECT_NEAR(map.legs[0].startLat, 25.1, 1e-6);
    EXPECT_NEAR(map.legs[0].endLon, 110.2, 1e-6);
    EXPECT_NEAR(map.legs[0].endLat, 25.2, 1e-6);
    // The leg's altitude is the 250 written at 5 as the target altitude.
    EXPECT_EQ(map.legs[0].altitude, 250);

    // GPS rate 3 clears the alarm, radio rate 2 raises its own.
    f.set(39, 3).set(41, 2);
    decoder.onFrame(f.done());
    EXPECT_EQ(state.alarm_flags, TelemetryState::ALARM_RADIO_DOWN);

    // No leg start, no return point: the leg collapses onto its end, in the
    // body as well.
    f.set(2, 0);
    for (int i = 9; i <= 16; ++i)
        f.set(i, 0);
    // The decoder writes the end point into bytes 9 to 16 of the body it is given, and noStart
    // still refers to that body.
    FrameBody &noStart = f.done();
    decoder.onFrame(noStart);
    EXPECT_NEAR(map.legs.back().startLat, 25.2, 1e-6);
    EXPECT_NEAR(map.legs.back().startLon, 110.2, 1e-6);
    EXPECT_NEAR(getCoord32(noStart.bytes + 9), 25.2, 1e-6);

    // With a return point the leg starts there.
    map.hasReturnPoint = true;
    map.returnLon = 109.5;
    map.returnLat = 24.5;
    // Zeroed again because the previous decode filled these bytes with the end point.
    for (int i = 9; i <= 16; ++i)
        f.set(i, 0);
    decoder.onFrame(f.done());
    EXPECT_EQ(map.legs.back().startLon, 109.5);
    EXPECT_EQ(map.legs.back().startLat, 24.5);
}

TEST_F(Decoder, AttitudeAndPhoto)
{
    Body f(0xF3, 18);
    putSm16(f.at(2), -45);
    putSm16(f.at(4), 123);
    putSm16(f.at(6), 3001);
    putSm16(f.at(8), 2999);
    putSm16(f.at(10), 3300);
    putSm16(f.at(12), 3000);
    putSm16(f.at(14), 500);
    decoder.onFrame(f.done());
    // Angles are divided by ten (-45 gives -4.5) and servo values are halved (3001 gives 1500.5,
    // 3300 gives 1650).
    EXPECT_NEAR(state.pitch, -4.5, 1e-5);
    EXPECT_NEAR(state.roll, 12.3, 1e-5);
    EXPECT_EQ(state.servo_aileron, 1500.5f);
    EXPECT_EQ(state.servo_elevator, 1499.5f);
    EXPECT_EQ(state.servo_throttle, 1650.0f);
    EXPECT_EQ(state.servo_rudder, 1500.0f);
    EXPECT_EQ(state.alarm_flags & TelemetryState::ALARM_ATTITUDE, 0u);
    // 500 left the attitude alarm clear; 501 sets it.
    putSm16(f.at(14), 501);
    decoder.onFrame(f.done());
    EXPECT_NE(state.alarm_flags & TelemetryState::ALARM_ATTITUDE, 0u);

    Body photo(0xF4, 12);
    const std::uint8_t million[4] = {0x40, 0x42, 0x0F, 0x00};
    std::copy(million, million + 4, photo.at(2));
    putLe32(photo.at(6), -66300000);
    decoder.onFrame(photo.done());
    // Coordinates are counts over 600000: one million gives 1.6667 and -66300000 gives -110.5. The
    // map stores longitude first.
    EXPECT_NEAR(state.photo_latitude, 1.6667, 1e-4);
    EXPECT_NEAR(state.photo_longitude, -110.5, 1e-4);
    ASSERT_EQ(map.photos.size(), 1u);
    EXPECT_NEAR(map.photos[0].first, -110.5, 1e-4);
    EXPECT_NEAR(map.photos[0].second, 1.6667, 1e-4);
}

// A navigation frame damaged so that it passes its checksum: its place is
// hundreds of kilometres off, and nothing of it is taken.
TEST_F(Decoder, AFrameReportingAnImpossiblePlaceIsSetAsideWhole)
{
    // Recomputing the checksum at 27 after the latitude is rewritten keeps the body valid, so the
    // decoder's place check has to catch the spike, not the checksum.
    auto frame = [](double latitude, std::uint8_t controlMode) {
        FrameBody f = navigation(0x40, controlMode, 0);
        putCoord32(f.bytes + 5, latitude);
        f[27] = checksum(f.bytes, 27);
        return f;
    };
    for (double latitude : {25.0125, 25.01252, 25.01254}) {
        FrameBody f = frame(latitude, 2);
        decoder.onFrame(f);
    }
    ASSERT_EQ(map.aircraft.size(), 3u);
    FrameBody spike = frame(28.3, 0); // RC mode as well, by the same damage
    decoder.onFrame(spike);
    // The whole spike is dropped: latitude stays at the last good fix, and NAV stays set although
    // the spike carried mode 0.
    EXPECT_EQ(map.aircraft.size(), 3u);
    EXPECT_NEAR(state.latitude, 25.01254, 1e-5);
    EXPECT_TRUE(state.mode_nav);
    EXPECT_EQ(decoder.rejectedFrames(), 1);
    FrameBody next = frame(25.01256, 2);
    decoder.onFrame(next);
    ASSERT_EQ(map.aircraft.size(), 4u);
    EXPECT_NEAR(map.aircraft.back().latitude, 25.01256, 1e-7);

    // Fixes that agree among themselves far away: the aircraft is there, and
    // every one of them is drawn in turn.
    for (double latitude : {26.5, 26.50002, 26.50004}) {
        FrameBody moved = frame(latitude, 2);
        decoder.onFrame(moved);
    }
    ASSERT_EQ(map.aircraft.size(), 7u);
    EXPECT_NEAR(map.aircraft[4].latitude, 26.5, 1e-7);
    EXPECT_NEAR(map.aircraft[6].latitude, 26.50004, 1e-7);
    EXPECT_EQ(decoder.rejectedFrames(), 1);

    // A photo mark far from the aircraft is damaged too.
    Body photo(0xF4, 12);
    // 20.0 degrees is far from the aircraft's 26.5 fix, so the mark is rejected and counted.
    putLe32(photo.at(2), std::int32_t(20.0 * 600000));
    putLe32(photo.at(6), std::int32_t(-110.25 * 600000));
    decoder.onFrame(photo.done());
    EXPECT_TRUE(map.photos.empty());
    EXPECT_EQ(decoder.rejectedFrames(), 2);
}

TEST_F(Decoder, AcknowledgementsMarkEveryButtonOfTheirCode)
{
    // Five controls-page buttons expected to answer to code 0xD4; 1086 on the same page must stay
    // unmarked by it.
    const int d4[] = {1087, 1018, 1088, 1010, 1030};
    for (int id : d4)
        controls.button(PAGE_CONTROL, id).ack = false;
    FakeButton &other = controls.button(PAGE_CONTROL, 1086);
    other.ack = false;
    // Same id 1086 on another page, marked only by the 0xE8 acknowledgement, so the id alone does
    // not decide which button is marked.
    FakeButton &throttle = controls.button(PAGE_PARAM1, 1086);
    throttle.ack = false;
    FakeButton &hiddenLand = controls.button(PAGE_MAIN, 1082);
    hiddenLand.ack = false;

    // Length 6, with the acknowledged code at byte 2; each set() then done() reuses the body for
    // the next code.
    Body ack(0xFA, 6);
    ack.set(2, 0xD4);
    decoder.onFrame(ack.done());
    for (int id : d4)
        EXPECT_TRUE(controls.button(PAGE_CONTROL, id).ack) << id;
    EXPECT_FALSE(other.ack);

    ack.set(2, 0xE8); // take-off throttle
    decoder.onFrame(ack.done());
    EXPECT_TRUE(throttle.ack);
    ack.set(2, 0xD6);
    decoder.onFrame(ack.done());
    EXPECT_TRUE(hiddenLand.ack);
    ack.set(2, 0x77); // no such code
    // An unknown code marks nothing, checked on the one button still unmarked.
    decoder.onFrame(ack.done());
    EXPECT_FALSE(other.ack);
}

TEST_F(Decoder, ReadBacksFillThePages)
{
    FakeButton &read = controls.button(PAGE_PARAM1, 1043, "Read");
    controls.texts[{PAGE_PARAM1, 1095}] = "PID Control";
    read.ack = false;
    // The Read button's command, left pending with read.ack false, is the queue head that the 0xBB
    // reply is matched against.
    submit_command("Read Flight Parameters", &link, &read, {0xBA});
    ASSERT_EQ(queue.size(), 1);

    Body bb(0xBB, 14);
    bb.set(2, 20);
    putU16(bb.at(3), 250);
    putU16(bb.at(5), 300);
    putU16(bb.at(7), 15);
    bb.set(9, 60);
    putU16(bb.at(10), 500);
    // 20 at byte 2 is shown as 72.0 (20 times 3.6, one decimal); the other fields are shown as
    // written.
    decoder.onFrame(bb.done());
    EXPECT_EQ(status.text, "Command <Read Flight Parameters> is successful.");
    const std::pair<int, const char *> edits[] = {{1012, "72.0"}, {1013, "250"}, {1014, "300"},
                                                  {1015, "15"},   {1016, "60"},  {1017, "500"}};
    for (auto [id, text] : edits)
        EXPECT_EQ(controls.texts.at({PAGE_PARAM1, id}), text) << id;
    // The follow-up asks for the control parameters, pending on the same button.
    ASSERT_EQ(queue.size(), 1);
    // Named after the text that the page holds at 1095.
    EXPECT_EQ(queue.head().nameText(), "Read PID Control");
    EXPECT_EQ(queue.head().count, 1);
    EXPECT_EQ(queue.head().bytes[0], 0xEA);
    EXPECT_FALSE(read.ack);

    // 0xBB while the head is not the Read button changes nothing.
    FakeButton photo("Take Photo");
    // Removes the pending follow-up, so Take Photo becomes the only entry.
    queue.complete_head(false);
    submit_command("Take Photo", &link, &photo, {0xB4});
    controls.texts.clear();
    decoder.onFrame(bb.done());
    EXPECT_EQ(queue.size(), 1);
    EXPECT_TRUE(controls.texts.empty());

    Body eb(0xEB, 26);
    // Byte i holds i times 3, so each expected text names its byte: 6 is byte 2, 57 byte 19, 66
    // byte 22 and 69 byte 23.
    for (int i = 2; i <= 23; ++i)
        eb.set(i, static_cast<std::uint8_t>(i * 3));
    decoder.onFrame(eb.done());
    EXPECT_TRUE(read.ack);
    // The success line names the button caption Read, not the follow-up's name.
    EXPECT_EQ(status.text, "Command <Read> is successful.");
    EXPECT_EQ(controls.texts.at({PAGE_PARAM1, 1018}), "6");
    EXPECT_EQ(controls.texts.at({PAGE_PARAM1, 1056}), "57");
    EXPECT_EQ(controls.texts.at({PAGE_PARAM1, 1057}), "63"); // b21: b20 is skipped
    EXPECT_EQ(controls.texts.at({PAGE_PARAM1, 1083}), "66");
    EXPECT_EQ(controls.texts.at({PAGE_PARAM1, 1058}), "69");
    // 22 payload bytes less the skipped byte 20 give 21 texts; the earlier clear removed
    // everything else.
    EXPECT_EQ(controls.texts.size(), 21u);

    FakeButton &servoRead = controls.button(PAGE_PARAM2, 1044);
    servoRead.ack = false;
    Body db(0xDB, 5);
    // Bits 0 to 5 of 0b101001 are 1,0,0,1,0,1; bit 3 drives 1023 and bit 4 drives 1022, not the
    // other way round.
    db.set(2, 0b101001);
    decoder.onFrame(db.done());
    const std::pair<int, bool> boxes[] = {{1019, true}, {1020, false}, {1021, false},
                                          {1023, true}, {1022, false}, {1024, true}};
    for (auto [id, on] : boxes)
        EXPECT_EQ(controls.checked.at({PAGE_PARAM2, id}), on) << id;
    EXPECT_TRUE(servoRead.ack);

    FakeButton &mixRead = controls.button(PAGE_PARAM2, 1046);
    mixRead.ack = false;
    Body dd(0xDD, 5);
    dd.set(2, 0x81);
    decoder.onFrame(dd.done());
    EXPECT_EQ(controls.selected.at({PAGE_PARAM2, 1025}), 3);
    EXPECT_TRUE(mixRead.ack);

    FakeButton &gyro = controls.button(PAGE_PARAM2, 1502);
    gyro.ack = false;
    queue.complete_head(false);
    submit_command("Gyro SelfTest", &link, &gyro, {0x80, 0x00});
    Body test(0x81, 8);
    // 0xF6 is -10 as a signed byte and is shown as -1.0; 5 is shown as 0.5, and the leading 200 is
    // printed as written.
    test.set(2, 200).set(3, 0xF6).set(4, 5).set(5, 0);
    decoder.onFrame(test.done());
    EXPECT_TRUE(gyro.ack);
    EXPECT_EQ(status.text, "200 , X:-1.0 , Y:0.5 , Z:0.0 ");
    // Done with the result: the queue's next checks leave the result shown.
    EXPECT_TRUE(queue.empty());
    for (int tick = 0; tick < 60; ++tick)
        queue.retry(tick);
    EXPECT_EQ(status.text, "200 , X:-1.0 , Y:0.5 , Z:0.0 ");
}

TEST_F(Decoder, RecordingAndShortFrames)
{
    FrameBody f1 = navigation(0x40, 0, 0);
    decoder.onFrame(f1);
    Body ack(0xFA, 6);
    ack.set(2, 0xD4);
    decoder.onFrame(ack.done());
    // Only the first navigation frame is recorded, with its length 29. The acknowledgement after
    // it adds no line, and neither does the frame decoded while the replay runs.
    link.setReplayStopped(false); // a replay feeds frames: they are decoded, not recorded
    FrameBody again = navigation(0x40, 1, 0);
    decoder.onFrame(again);
    EXPECT_TRUE(state.mode_rpv);
    EXPECT_EQ(recorder.lines, (std::vector<std::pair<std::string, int>> {{"#DATA1", 29}}));
    link.setReplayStopped(true);

    // A frame cut short is seen but not decoded: nothing is read past it.
    const float latitude = state.latitude;
    const std::size_t fixes = map.aircraft.size();
    for (std::uint8_t type : {0xF1, 0xF2, 0xF3, 0xF4, 0xBB, 0xEB, 0x81}) {
        // One byte below each type's minimum length. done() still writes a valid checksum, so only
        // the length keeps the payload from being read.
        Body cut(type, TelemetryDecoder::minimumLength(type) - 1);
        cut.set(2, 0xFF).set(3, 0xFF);
        // Cleared for each frame so that each one has to set it again.
        state.frame_seen = false;
        decoder.onFrame(cut.done());
        EXPECT_TRUE(state.frame_seen);
    }
    EXPECT_EQ(state.latitude, latitude);
    EXPECT_EQ(map.aircraft.size(), fixes);
    EXPECT_FALSE(state.mode_rc);
    // A four-byte frame of a type outside the list above still marks a frame as seen.
    Body unknown(0x82, 4);
    decoder.onFrame(unknown.done());
    EXPECT_TRUE(state.frame_seen);

    // Without receivers the decoder still keeps the state.
    decoder.setControls(nullptr);
    decoder.setMap(nullptr);
    decoder.setRecorder(nullptr);
    FrameBody plain = navigation(0x40, 2, 0);
    decoder.onFrame(plain);
    EXPECT_TRUE(state.mode_nav);
}

} // namespace
