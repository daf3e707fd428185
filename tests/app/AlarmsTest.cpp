// The station's alarms on a running station: a lost link sounds its alarm
// from the state the flight display and the status panel show, and stops
// when frames come again or the link is closed.
#include "StationFixture.h"

#include "instruments/AlarmTone.h"

namespace {

class Alarms : public StationFixture {};

TEST_F(Alarms, ALostLinkSoundsUntilItIsHeardAgain)
{
    if (!dlg->soundOn())
        press(MainWindow::Sound, PAGE_MAIN);
    ASSERT_TRUE(dlg->soundOn());
    openPort();
    ASSERT_TRUE(dlg->dataLink()->is_open());
    // Nothing heard: the display shows the link lost, and its alarm sounds.
    ASSERT_TRUE(processUntil([&] { return dlg->alarmSounding() == AlarmTone::LinkLost; }, 5000));
    EXPECT_TRUE(dlg->linkHealth().stale && dlg->linkHealth().portOpen);
    EXPECT_TRUE(dlg->sounds().looping());

    // Frames again: the link is there, the alarm stops with its warning.
    const std::uint8_t data[] = {1, 2, 3};
    Bytes frame(32);
    frame.resize(wire::buildFrame(0xF3, data, 3, frame.data()));
    ASSERT_TRUE(pty.write(frame));
    ASSERT_TRUE(processUntil([&] { return !dlg->linkHealth().stale; }, 2000));
    processFor(100);
    EXPECT_EQ(dlg->alarmSounding(), AlarmTone::None);
    EXPECT_FALSE(dlg->sounds().looping());

    // Lost again, then Sound SW: silent, the warning still shown.
    ASSERT_TRUE(processUntil([&] { return dlg->alarmSounding() == AlarmTone::LinkLost; }, 5000));
    press(MainWindow::Sound, PAGE_MAIN);
    processFor(100);
    EXPECT_EQ(dlg->alarmSounding(), AlarmTone::None);
    EXPECT_FALSE(dlg->sounds().looping());
    press(MainWindow::Sound, PAGE_MAIN);
    ASSERT_TRUE(processUntil([&] { return dlg->alarmSounding() == AlarmTone::LinkLost; }, 2000));

    // Closed by the operator: no link, and no alarm.
    press(ControlPage::Disconnect, PAGE_CONTROL);
    processFor(100);
    EXPECT_FALSE(dlg->linkHealth().portOpen);
    EXPECT_EQ(dlg->alarmSounding(), AlarmTone::None);
    EXPECT_FALSE(dlg->sounds().looping());
}

} // namespace
