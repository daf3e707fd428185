// The flight display and the tick's readouts, on the offscreen platform.
#include "dxui/CButtonDx.h"
#include "dxui/CDlgTools.h"
#include "app/CMapDlg.h"
#include "instruments/AlarmTone.h"
#include "instruments/FlightDisplay.h"
#include "text/LanguageTable.h"
#include "MessageLoop.h"
#include "StationTicks.h"
#include "instruments/StatusPanel.h"

#include <QTimerEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;

TEST(FlightDisplay, HeadingTurnsTheShortWayAtItsRates)
{
    float shown = 350.0f * DEG;
    int ticks = 0;
    while (std::fabs(std::remainder(shown - 10.0f * DEG, 2 * 3.14159265f)) > 1e-6f && ticks < 100) {
        const float before = shown;
        shown = FlightDisplay::smoothHeadingOrRoll(shown, 10.0f);
        const float stepTaken = shown - before;
        if (std::fabs(std::remainder(shown - 10.0f * DEG, 2 * 3.14159265f)) > 1e-6f) {
            EXPECT_NEAR(stepTaken, 0.03f, 1e-5f); // through north, never back round
        }
        ++ticks;
    }
    EXPECT_EQ(ticks, 12); // 20 degrees at 0.03 rad a tick, then the snap
    // Far off, twice as fast; pitch has its own, slower rates.
    EXPECT_NEAR(FlightDisplay::smoothHeadingOrRoll(0, 90), 0.06f, 1e-6f);
    EXPECT_NEAR(FlightDisplay::smoothPitch(0, 90), 0.04f, 1e-6f);
    EXPECT_NEAR(FlightDisplay::smoothPitch(0, 5), 0.02f, 1e-6f);
    EXPECT_NEAR(FlightDisplay::smoothPitch(0, 1), 1.0f * DEG, 1e-6f);
}

TEST(FlightDisplay, TapesMarkersAndServoBars)
{
    EXPECT_EQ(FlightDisplay::pitchOffset(10.0f * DEG), 30);
    EXPECT_EQ(FlightDisplay::markerOffset(150.0f, 120.0f), 80); // 120 clamped
    EXPECT_EQ(FlightDisplay::markerOffset(100.0f, 110.5f), -40);
    // The tape moves 5, 3 or 1 units a tick and snaps within 1.
    EXPECT_EQ(FlightDisplay::smoothTape(0, 200.0f), 5);
    EXPECT_EQ(FlightDisplay::smoothTape(0, 60.0f), 3);
    EXPECT_EQ(FlightDisplay::smoothTape(0, 10.0f), 1);
    EXPECT_EQ(FlightDisplay::smoothTape(9, 10.9f), 10);

    const QRect tape(512 + 96, 512 - 80, 16, 160);
    auto labelAt = [&](int value, int label) {
        for (const auto &m : FlightDisplay::tapeMarks(value, tape))
            if (m.labelled && m.label == label)
                return m.y;
        return -1.0f;
    };
    EXPECT_EQ(labelAt(-5, 0), 512 - 20);
    EXPECT_EQ(labelAt(-5, -10), 512 + 20);
    EXPECT_EQ(labelAt(123, 140), 432 + 12);
    EXPECT_EQ(labelAt(123, 120), 512 + 12);
    for (const auto &m : FlightDisplay::tapeMarks(123, tape)) {
        EXPECT_GE(m.y, 432);
        EXPECT_LE(m.y, 592);
    }

    EXPECT_EQ(StatusPanel::servoOffset(849), 0);
    EXPECT_EQ(StatusPanel::servoOffset(2150), 630);
    EXPECT_EQ(StatusPanel::servoOffset(2200), 0);
    EXPECT_EQ(StatusPanel::servoOffset(900), -620);
}

class Station : public ::testing::Test {
protected:
    CMapDlg dlg;
    void SetUp() override
    {
        LanguageTable &text = LanguageTable::instance();
        text.setText(20, "GPS DOWN");
        text.setText(22, "Attitude error ");
        text.setText(23, "is too high");
        dlg.initDialog();
        processFor(20);
    }
    bool live = true; // a frame arrives before each tick, as when the aircraft is heard
    void tick(int n = 1) { tickStation(dlg, n, live); }
    QImage surface() const { return dlg.flightDisplaySurface()->frontImage; }
    int pixels(const std::function<bool(const QColor &)> &kind) const
    {
        const QImage s = surface();
        int n = 0;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                n += kind(s.pixelColor(x, y));
        return n;
    }
    int redPixels() const
    {
        const QImage s = surface();
        int n = 0;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                const QColor c = s.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return n;
    }
};

TEST_F(Station, HorizonMovesThreePixelsADegree)
{
    TelemetryState &t = dlg.telemetryForTest();
    t.pitch = 10;
    tick(40); // long enough for the smoothing to arrive
    EXPECT_NEAR(dlg.flightDisplay().shownPitch, 10 * DEG, 1e-5);
    // The white horizon line, left of the compass card, 30 pixels below the centre.
    const QImage s = surface();
    ASSERT_EQ(s.size(), QSize(320, 216));
    int whiteRow = -1;
    for (int y = 0; y < s.height(); ++y)
        if (s.pixelColor(70, y).lightness() > 230)
            whiteRow = whiteRow < 0 ? y : whiteRow;
    EXPECT_NEAR(whiteRow, 108 + 30 - 3, 2);
    // Above it sky (blue), below it ground (ochre).
    EXPECT_GT(s.pixelColor(70, 125).blue(), s.pixelColor(70, 125).red());
    EXPECT_GT(s.pixelColor(70, 150).red(), s.pixelColor(70, 150).blue());
}

TEST_F(Station, WarningsOnlyWhileShowErrorIsLit)
{
    TelemetryState &t = dlg.telemetryForTest();
    t.alarm_flags = TelemetryState::ALARM_GPS_DOWN | TelemetryState::ALARM_ATTITUDE;
    ASSERT_NE(dlg.toolPanel(), nullptr);
    CButtonDx *showError = dlg.toolPanel()->button(PAGE_CONTROL, 1028);
    ASSERT_TRUE(showError->lit);
    tick(2);
    EXPECT_GT(redPixels(), 200);
    // The alpha pulses: it falls, then rises again.
    const int start = dlg.flightDisplay().warningAlpha;
    tick(20);
    EXPECT_LT(dlg.flightDisplay().warningAlpha, start);

    showError->SetLit(false);
    tick(2);
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(Station, TheDisplaysWarningsSoundWhileTheyShow)
{
    TelemetryState &t = dlg.telemetryForTest();
    CButtonDx *showError = dlg.toolPanel()->button(PAGE_CONTROL, ControlPage::ShowError);
    if (!dlg.soundOn())
        dlg.OnCommand(MainWindow::Sound, PAGE_MAIN);
    const int hold = CMapDlg::ALARM_HOLD_TICKS;
    const struct {
        const char *what;
        std::uint32_t flags;
        bool shown, sound;
        AlarmTone tone;
    } cases[] = {
        {"quiet", 0, true, true, AlarmTone::None},
        {"GPS down", TelemetryState::ALARM_GPS_DOWN, true, true, AlarmTone::Warning},
        {"attitude error too", TelemetryState::ALARM_GPS_DOWN | TelemetryState::ALARM_ATTITUDE, true, true,
         AlarmTone::Warning},
        {"warnings not shown", TelemetryState::ALARM_RADIO_DOWN, false, true, AlarmTone::None},
        {"shown again", TelemetryState::ALARM_RADIO_DOWN, true, true, AlarmTone::Warning},
        {"Sound SW off", TelemetryState::ALARM_RADIO_DOWN, true, false, AlarmTone::None},
        {"cleared", 0, true, true, AlarmTone::None},
    };
    for (const auto &c : cases) {
        t.alarm_flags = c.flags;
        showError->SetLit(c.shown);
        if (dlg.soundOn() != c.sound)
            dlg.OnCommand(MainWindow::Sound, PAGE_MAIN);
        tick(hold + 1);
        EXPECT_EQ(dlg.alarmSounding(), c.tone) << c.what;
        EXPECT_EQ(dlg.sounds().looping(), c.tone != AlarmTone::None) << c.what;
    }
    // A warning sounds once it has stood a moment, and stops the tick it clears.
    t.alarm_flags = TelemetryState::ALARM_GPS_DOWN;
    tick(hold - 1);
    EXPECT_EQ(dlg.alarmSounding(), AlarmTone::None);
    tick(2);
    EXPECT_EQ(dlg.alarmSounding(), AlarmTone::Warning);
    t.alarm_flags = 0;
    tick();
    EXPECT_EQ(dlg.alarmSounding(), AlarmTone::None);
    EXPECT_FALSE(dlg.sounds().looping());
}

TEST(AlarmTone, EachWarningItsTone)
{
    TelemetryState s;
    s.alarm_flags = TelemetryState::ALARM_GPS_DOWN;
    LinkHealth heard, lost, closed;
    heard.portOpen = lost.portOpen = true;
    heard.stale = false;
    const struct {
        const char *what;
        const LinkHealth &link;
        bool showErrors;
        AlarmTone tone;
    } cases[] = {
        {"heard, warning shown", heard, true, AlarmTone::Warning},
        {"heard, warnings off", heard, false, AlarmTone::None},
        {"lost: the link's tone, not the old warning's", lost, true, AlarmTone::LinkLost},
        {"not open: no alarm", closed, true, AlarmTone::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(alarmTone(FlightDisplay::shownWarnings(s, c.showErrors, c.link)), c.tone) << c.what;
}

TEST_F(Station, ALostLinkIsShownNotTheLastValues)
{
    // Never heard: the instrument shows no link, steady, over a dimmed picture.
    live = false;
    tick(3);
    EXPECT_TRUE(dlg.linkHealth().stale);
    auto amber = [](const QColor &c) { return c.red() > 200 && c.green() > 120 && c.green() < 200 && c.blue() < 60; };
    const int steady = pixels(amber);
    EXPECT_GT(steady, 150);
    EXPECT_EQ(redPixels(), 0);
    const int draws = dlg.flightDisplay().draws();
    tick(10);
    EXPECT_EQ(dlg.flightDisplay().draws(), draws); // nothing changes, nothing drawn

    // Open but silent: lost, in red, pulsing (drawn again as it pulses).
    FlightDisplay &display = dlg.flightDisplay();
    TelemetryState state;
    LinkHealth lost;
    lost.portOpen = true;
    display.DrawFlightDisplay(dlg.renderContext(), dlg.flightDisplaySurface(), state, false, lost);
    EXPECT_GT(redPixels(), 150);
    EXPECT_EQ(pixels(amber), 0);
    const int alpha = display.warningAlpha;
    display.DrawFlightDisplay(dlg.renderContext(), dlg.flightDisplaySurface(), state, false, lost);
    EXPECT_NE(display.warningAlpha, alpha);

    // Heard again: neither warning, and the sky as bright as ever.
    live = true;
    tick(3);
    EXPECT_FALSE(dlg.linkHealth().stale);
    EXPECT_EQ(redPixels() + pixels(amber), 0);
    EXPECT_GT(surface().pixelColor(20, 60).blue(), 180);
}

TEST_F(Station, HeartbeatStripAndTheWrap)
{
    live = false; // the test says when frames were seen
    TelemetryState &t = dlg.telemetryForTest();
    dlg.OnCommand(1009, PAGE_MAIN); // the Sound button: sound is off at first
    ASSERT_TRUE(dlg.soundOn());
    const int startTick = dlg.tickCounter();
    tick((40 - startTick % 40) % 40); // to the next whole second
    t.frame_seen = false;
    tick(); // the second's first tick, with nothing heard before it
    const int beats = dlg.heartbeats();
    for (int i = 1; i < 80; ++i) {
        t.frame_seen = true; // a frame every tick
        tick();
    }
    tick();                                 // the end of the second second
    EXPECT_EQ(dlg.heartbeats(), beats + 2); // once a second, however many frames
    tick(80);                               // silence: no frames, no beat
    EXPECT_EQ(dlg.heartbeats(), beats + 2);

    // A success redraws the strip on the very next tick.
    tick((10 - dlg.tickCounter() % 10) % 10 + 1); // just past a regular strip
    const int strips = dlg.statusPanel().stripDraws;
    dlg.statusMessage().status_refresh_pending = true;
    tick();
    EXPECT_EQ(dlg.statusPanel().stripDraws, strips + 1);
    EXPECT_FALSE(dlg.statusMessage().status_refresh_pending);
    tick(8);
    EXPECT_EQ(dlg.statusPanel().stripDraws, strips + 1);

    // Across the wrap the every-tenth-tick schedule keeps its beat.
    dlg.setTickCounter(39990);
    const int before = dlg.statusPanel().stripDraws;
    tick(21); // 39990, 0 and 10 draw
    EXPECT_EQ(dlg.statusPanel().stripDraws, before + 3);
    EXPECT_EQ(dlg.tickCounter(), 11);
}

} // namespace
