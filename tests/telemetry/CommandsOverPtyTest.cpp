// The station's link, uplink and decoder against the simulated aircraft over
// a pseudo-terminal, with the main timer's retry engine running.
#include "link/CommandQueue.h"
#include "link/DataLink.h"
#include "FakeControls.h"
#include "LinkStation.h"
#include "MessageLoop.h"
#include "Pty.h"
#include "SimProcess.h"
#include "telemetry/TelemetryDecoder.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The link's window with the decoder and the main timer's retry engine.
struct Station : LinkStation {
    TelemetryState state;
    // Built after the base's queue, status and link and after state just above, all of which it
    // holds by reference.
    TelemetryDecoder decoder {state, queue, status, link};
    FakeControls controls;
    QTimer timer;
    int tick = 0;
    QStringList statusTexts;

    Station()
    {
        decoder.setControls(&controls);
        onFrame = [this](wire::FrameBody &body) { decoder.onFrame(body); };
        timer.setTimerType(Qt::PreciseTimer);
        // Each 25 ms tick drives the queue's retries with a counter that wraps at 40000. It then
        // keeps the status text whenever it differs from the last one kept, so tests can check
        // passing lines such as the "being sent" text after the outcome has replaced it.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            queue.retry(tick);
            tick = (tick + 1) % 40000;
            if (statusTexts.isEmpty() || statusTexts.last() != status.text)
                statusTexts << status.text;
        });
        timer.start(25);
    }

    bool connect()
    {
        // Opens COM1, which the aircraft process has linked under ports in the scratch folder, and
        // sends its notices to the station window. The first decoded frame shows that the link
        // carries data.
        link.toggle(1, 115200, &window);
        return link.is_open() && processUntil([this] { return state.frame_seen; }, 5000);
    }
    // Sends one command as a button press does and waits for its outcome.
    bool command(const QString &name, FakeButton &button, std::initializer_list<int> bytes)
    {
        // Cleared first so the test sees that the outcome set it again; waiting for an empty queue
        // covers success and failure alike.
        button.ack = false;
        submit_command(name, &link, &button, bytes);
        return processUntil([this] { return queue.empty(); }, 10000);
    }
};

class CommandsOverPty : public ::testing::Test {
protected:
    // Constructed before the test body and destroyed after it, so the aircraft and the link both
    // resolve ports/COM1 inside the same temporary folder.
    ScratchFolder scratch;
};

TEST_F(CommandsOverPty, ModeCommandIsAcknowledgedAndReported)
{
    SimProcess aircraft(1);
    ASSERT_TRUE(aircraft.ready());
    Station station;
    ASSERT_TRUE(station.connect());
    ASSERT_TRUE(processUntil([&] { return station.state.mode_nav; }, 3000)); // the aircraft starts in NAV

    FakeButton &rc = station.controls.button(PAGE_CONTROL, 1086, "RC");
    ASSERT_TRUE(station.command("RC", rc, {0xD2, 0x00}));
    EXPECT_TRUE(rc.ack);
    EXPECT_EQ(station.status.text, "Command <RC> is successful.");
    // Caught by the timer while the first transmission was pending; by now the status has become
    // the success line.
    EXPECT_TRUE(station.statusTexts.contains("Command <RC> is being sent.Retry Time is 0."));
    // The next navigation frame reports the new mode and lights its button.
    ASSERT_TRUE(processUntil([&] { return station.state.mode_rc; }, 3000));
    EXPECT_FALSE(station.state.mode_nav);
    EXPECT_TRUE(station.controls.lit.at({PAGE_CONTROL, 1086}));
    EXPECT_FALSE(station.controls.lit.at({PAGE_CONTROL, 1084}));
}

TEST_F(CommandsOverPty, LostAcknowledgementsAreRetried)
{
    // With two acknowledgements dropped, the command still succeeds, and the status shows a retry
    // count of 2 first.
    SimProcess aircraft(1, {"--drop-acks", "2"});
    ASSERT_TRUE(aircraft.ready());
    Station station;
    ASSERT_TRUE(station.connect());
    FakeButton &loop = station.controls.button(PAGE_CONTROL, 1012, "Loop Rt");
    ASSERT_TRUE(station.command("Loop Rt", loop, {0xD5, 0x01}));
    EXPECT_EQ(station.status.text, "Command <Loop Rt> is successful.");
    EXPECT_TRUE(station.statusTexts.contains("Command <Loop Rt> is being sent.Retry Time is 2."));
    ASSERT_TRUE(processUntil(
        [&] {
            return station.controls.lit.count({PAGE_CONTROL, 1012}) && station.controls.lit.at({PAGE_CONTROL, 1012});
        },
        3000));
}

TEST_F(CommandsOverPty, ParameterReadFillsThePage)
{
    SimProcess aircraft(1);
    ASSERT_TRUE(aircraft.ready());
    Station station;
    ASSERT_TRUE(station.connect());
    FakeButton &speed = station.controls.button(PAGE_PARAM1, 1042, "Set");
    // The read-back below expects 100.8 in 1012, which is 28 times 3.6.
    ASSERT_TRUE(station.command("TGT SPD", speed, {0xB0, 28}));
    EXPECT_EQ(station.status.text, "Command <TGT SPD> is successful.");

    FakeButton &read = station.controls.button(PAGE_PARAM1, 1043, "Read");
    station.controls.texts[{PAGE_PARAM1, 1095}] = "PID Control";
    ASSERT_TRUE(station.command("Read Flight Parameters", read, {0xBA}));
    // The flight parameters come first, then the follow-up read of the gains.
    ASSERT_TRUE(processUntil([&] { return station.controls.texts.count({PAGE_PARAM1, 1058}) > 0; }, 5000));
    ASSERT_TRUE(processUntil([&] { return station.queue.empty(); }, 5000));
    EXPECT_EQ(station.controls.texts.at({PAGE_PARAM1, 1012}), "100.8");
    EXPECT_EQ(station.controls.texts.at({PAGE_PARAM1, 1013}), "200");
    EXPECT_EQ(station.controls.texts.at({PAGE_PARAM1, 1018}), "20");
    EXPECT_EQ(station.controls.texts.at({PAGE_PARAM1, 1058}), "14");
    EXPECT_TRUE(read.ack);
    // The follow-up takes its name from the text set at 1095 above.
    EXPECT_TRUE(station.statusTexts.contains("Command <Read PID Control> is being sent.Retry Time is 0."));
}

TEST_F(CommandsOverPty, CorruptedLinkEndsEveryCommandCleanly)
{
    SimProcess aircraft(1, {"--corrupt", "0.05", "--seed", "11"});
    ASSERT_TRUE(aircraft.ready());
    Station station;
    ASSERT_TRUE(station.connect());
    const struct {
        const char *name;
        int control;
        int code, arg;
        // clang-format off
    } commands[] = {{"RPV", 1085, 0xD2, 1}, {"NAV", 1084, 0xD2, 2}, {"Path NAV", 1083, 0xD3, 2},
                    {"RTH", 1087, 0xD4, 0}, {"Circle", 1018, 0xD4, 1}, {"RC", 1086, 0xD2, 0},
                    {"Auto Photo", 1001, 0xB5, 1}, {"Loop Rt", 1012, 0xD5, 1}};
    // clang-format on
    int succeeded = 0;
    // Each command waits for its own outcome before the next is sent, so one command's retries
    // never overlap the next.
    for (const auto &c : commands) {
        FakeButton &button = station.controls.button(PAGE_CONTROL, c.control, c.name);
        ASSERT_TRUE(station.command(c.name, button, {c.code, c.arg})) << c.name;
        const QString success = QString("Command <%1> is successful.").arg(c.name);
        const QString failure = QString("Command <%1> is failed,Any respond has not been received.").arg(c.name);
        EXPECT_TRUE(station.status.text == success || station.status.text == failure)
            << station.status.text.toStdString();
        EXPECT_TRUE(button.ack) << c.name; // never left pending
        succeeded += station.status.text == success;
    }
    EXPECT_GE(succeeded, 6); // one frame in three is hit, six tries each
    EXPECT_TRUE(station.link.is_open());
    // Whatever got through the checksum is still a sane state.
    EXPECT_LE(station.state.satellites, 15);
    // Of the mode commands (0xD2) in the list, RC is the last, so frames should end up reporting
    // it.
    EXPECT_TRUE(processUntil([&] { return station.state.mode_rc; }, 3000));
}

} // namespace
