// A recorded flight played back through the station as the operator drives
// it: picked, played to its end through the instruments and the map,
// paused, moved with the progress bar, stopped, and a file that will not
// open; and a recording whose disk is full.
#include "dxui/CButtonDx.h"
#include "dxui/CProgressCtrlDx.h"
#include "wire/LogLine.h"
#include "StationFixture.h"
#include "app/PortList.h"

#include <QComboBox>
#include <QProcess>

namespace {

// Each test gets a fresh station from StationFixture::SetUp, with the end-of-replay notice turned
// into a counter so a test can check how often it fired.
class Replaying : public StationFixture {
protected:
    // Counts calls to showReplayEnd. A replay played to its end should raise it exactly once. A
    // cancelled replay or a destroyed station should raise it never.
    int endNotices = 0;

    void SetUp() override
    {
        StationFixture::SetUp();
        // The hook is replaced only after the base SetUp, because dlg is used here and the base
        // setup runs first.
        dlg->showReplayEnd = [this] { ++endNotices; };
    }

    // A flight of `seconds` written by the simulated aircraft.
    QString flightLog(int seconds)
    {
        // The duration is part of the name, so the 20 s and 600 s flights land in different files,
        // flight-20.log and flight-600.log.
        const QString path = QDir::current().filePath(QStringLiteral("flight-%1.log").arg(seconds));
        QProcess sim;
        sim.start(qEnvironmentVariable("CORVANE_BIN") + "/corvane-sim",
                  {"--write-log", path, "--duration", QString::number(seconds)});
        // EXPECT rather than ASSERT, so the path is still returned and the test fails later on the
        // file itself. The simulator's stderr is attached to a bad exit code.
        EXPECT_TRUE(sim.waitForFinished(60000));
        EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
        return path;
    }
    void pickSpeed(const QString &item)
    {
        auto *list = qobject_cast<QComboBox *>(dlg->toolPanel()->control(PAGE_CONTROL, ControlPage::ReplaySpeedList));
        // findText returns -1 for text not in the list, and setCurrentIndex(-1) leaves nothing
        // selected.
        list->setCurrentIndex(list->findText(item));
    }
    CButtonDx *button(int id) { return dlg->toolPanel()->button(PAGE_CONTROL, id); }
    CProgressCtrlDx *bar()
    {
        return qobject_cast<CProgressCtrlDx *>(dlg->toolPanel()->control(PAGE_CONTROL, ControlPage::ReplayProgress));
    }
    bool idle()
    {
        // Idle only when all three agree: the link's replay is stopped, the replay worker is not
        // running, and Connect is enabled again.
        return dlg->dataLink()->replayStopped() && !dlg->replay()->running() &&
               button(ControlPage::Connect)->isEnabled();
    }
    void startReplay(const QString &path)
    {
        // The file chooser is replaced, so pressing Replay takes this path without a dialog. The
        // path is captured by value, so the lambda outlives the caller's string.
        dlg->chooseReplayFile = [path] { return path; };
        press(ControlPage::Replay, PAGE_CONTROL);
    }
};

TEST_F(Replaying, PlaysTheFlightToItsEndAndReturnsToIdle)
{
    const QString path = flightLog(20);
    // The state the recorded frames leave, decoded apart from the station.
    TelemetryState expected;
    {
        CommandQueue queue;
        StatusMessage status;
        DataLink link;
        // A separate decoder with its own queue, status and link reads the same file. This gives a
        // reference state to compare with what the station shows.
        TelemetryDecoder decoder(expected, queue, status, link);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray &line : file.readAll().split('\n')) {
            wire::FrameBody body {};
            // Lines that parseLine rejects are skipped. This includes the empty piece left after a
            // final newline.
            if (flightlog::parseLine(line.constData(), std::size_t(line.size()), body))
                decoder.onFrame(body);
        }
    }
    // Without a valid position the later comparisons would only compare two unset states.
    ASSERT_TRUE(expected.position_valid);
    // A log left open from before: a replay closes it and adds nothing.
    const QString earlier = QDir::current().filePath("earlier.log");
    // Opened before the replay, so the test can see the replay close it (null at the check below)
    // and write nothing to it (size 0 at the end).
    ASSERT_TRUE(FlightLog::OpenFlightLog(*dlg->dataLink(), earlier));

    pickSpeed("1ms");
    startReplay(path);
    EXPECT_FALSE(dlg->dataLink()->replayStopped());
    EXPECT_EQ(dlg->dataLink()->flightLog(), nullptr);
    EXPECT_FALSE(button(ControlPage::Connect)->isEnabled());
    EXPECT_TRUE(button(ControlPage::Replay)->lit);
    EXPECT_EQ(dlg->toolPanel()->controlText(PAGE_CONTROL, ControlPage::Disconnect), "Cancel");

    int highest = 0;
    ASSERT_TRUE(processUntil(
        [&] {
            // The bar is sampled on every poll because it falls back to 0 when the replay ends. A
            // check only at the end would never see 100.
            highest = std::max(highest, bar()->value());
            return endNotices == 1 && idle();
        },
        60000));
    EXPECT_EQ(highest, 100);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_FALSE(button(ControlPage::Replay)->lit);
    EXPECT_TRUE(button(ControlPage::Replay)->isEnabled());
    EXPECT_EQ(QFile(earlier).size(), 0);
    const TelemetryState &shown = dlg->telemetry();
    // Exact equality: both states come from the same frames through the same decoder.
    EXPECT_EQ(shown.latitude, expected.latitude);
    EXPECT_EQ(shown.longitude, expected.longitude);
    EXPECT_EQ(shown.altitude, expected.altitude);
    EXPECT_EQ(shown.heading, expected.heading);
    EXPECT_EQ(shown.clock_second, expected.clock_second);
    // The aircraft is on the map where the flight ended.
    const MapPoint &aircraft = dlg->map()->points()[100];
    EXPECT_NEAR(aircraft.latitude, expected.latitude, 1e-6);
    EXPECT_NEAR(aircraft.longitude, expected.longitude, 1e-6);
}

TEST_F(Replaying, PauseHoldsThePlaceTheBarMovesItAndDisConnectStops)
{
    // A 600 s flight is still playing when the pause is pressed.
    const QString path = flightLog(600);
    pickSpeed("1ms");
    startReplay(path);
    ASSERT_TRUE(processUntil([&] { return dlg->telemetry().position_valid; }, 20000));

    press(ControlPage::Pause, PAGE_CONTROL);
    EXPECT_TRUE(button(ControlPage::Pause)->lit);
    EXPECT_TRUE(dlg->replayPaused());
    // The pause reaches the worker later than the button. Sampling waits until the worker reports
    // holding.
    ASSERT_TRUE(processUntil([&] { return dlg->replay()->control().holding.load(); }, 10000));
    const int held = dlg->replay()->control().positionPercent;
    const float latitude = dlg->telemetry().latitude;
    // 300 ms later neither the position nor the shown latitude may have moved.
    processFor(300);
    EXPECT_EQ(dlg->replay()->control().positionPercent, held);
    EXPECT_EQ(dlg->telemetry().latitude, latitude);

    // A click halfway along the bar, as the operator releases it there.
    QTest::mouseClick(bar(), Qt::LeftButton, {}, QPoint(bar()->width() / 2, bar()->height() / 2));
    // The click records a seek to half even while paused.
    EXPECT_EQ(dlg->replay()->control().seekPercent, 50);
    press(ControlPage::Pause, PAGE_CONTROL);
    EXPECT_FALSE(dlg->replayPaused());
    ASSERT_TRUE(processUntil([&] { return bar()->value() >= 50; }, 20000));
    // Reaching 50 but staying under 60 shows play went on from the seek point.
    EXPECT_LT(bar()->value(), 60);

    press(ControlPage::Disconnect, PAGE_CONTROL);
    ASSERT_TRUE(processUntil([&] { return idle(); }, 10000));
    // A short wait, so an end notice that arrives late would still be counted.
    processFor(50);
    EXPECT_EQ(endNotices, 0);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_FALSE(button(ControlPage::Replay)->lit);
}

TEST_F(Replaying, AFileThatWillNotOpenIsToldAndDisConnectRestoresTheButtons)
{
    startReplay(QDir::current().filePath("missing.log"));
    EXPECT_EQ(closeBoxes(), QStringList {"Corvane|Log File Error!"});
    EXPECT_TRUE(dlg->dataLink()->replayStopped());
    EXPECT_FALSE(button(ControlPage::Replay)->lit);
    // After the failed open, Connect stays disabled and Disconnect still reads Cancel until the
    // operator presses it.
    EXPECT_FALSE(button(ControlPage::Connect)->isEnabled());
    EXPECT_EQ(dlg->toolPanel()->controlText(PAGE_CONTROL, ControlPage::Disconnect), "Cancel");
    press(ControlPage::Disconnect, PAGE_CONTROL);
    EXPECT_TRUE(button(ControlPage::Connect)->isEnabled());
}

TEST_F(Replaying, TheStationClosesInTheMiddleOfAReplay)
{
    pickSpeed("1ms");
    startReplay(flightLog(600));
    ASSERT_TRUE(processUntil([&] { return dlg->telemetry().position_valid; }, 20000));
    // Destroying the station while the worker plays must return and must not raise the end notice.
    dlg.reset(); // must not hang on the worker
    EXPECT_EQ(endNotices, 0);
}

TEST_F(Replaying, AFullDiskIsToldOnceWhileTheFlightGoesOn)
{
    // Writes to /dev/full fail with no space left on device, so the flight log cannot be written.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    dlg->chooseLogFile = [] { return QStringLiteral("/dev/full"); };
    dlg->portList()->refresh(2);
    press(ControlPage::Connect, PAGE_CONTROL);
    ASSERT_TRUE(dlg->dataLink()->is_open());
    ASSERT_NE(dlg->dataLink()->flightLog(), nullptr);
    const std::uint8_t data[] = {1, 2, 3};
    Bytes frame(32);
    // The buffer is made with 32 bytes and then cut to the length that buildFrame returns.
    frame.resize(wire::buildFrame(0xF3, data, 3, frame.data()));
    QStringList told;
    // Frames for well over two flush periods.
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(pty.write(frame));
        processFor(100);
        told += closeBoxes();
    }
    // Repeated write failures raise one box. The link stays open, and every frame is still
    // delivered.
    EXPECT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_EQ(told.value(0), "Corvane|Log File Error!");
    EXPECT_EQ(dlg->statusMessage().text, "Log File Error! (No space left on device)");
    EXPECT_TRUE(dlg->dataLink()->is_open());
    EXPECT_GE(dlg->dataLink()->receiver().counts.delivered, 15u);
}

} // namespace
