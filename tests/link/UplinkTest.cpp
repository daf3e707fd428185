// The uplink: queue, retry engine, acknowledgement and the command log,
// writing to a real pseudo-terminal.
#include "link/CommandLog.h"
#include "link/CommandQueue.h"
#include "link/DataLink.h"
#include "FakeControls.h"
#include "text/LanguageTable.h"
#include "LinkStation.h"
#include "MessageLoop.h"
#include "Pty.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The link's window with the tick's retry engine run by hand.
struct Station : LinkStation {
    // The tick passed to retry; it wraps to 0 after 39999.
    int tick = 0;
    std::vector<QString> statusTexts;

    // Runs `n` ticks, keeping each new status text.
    void run(int n)
    {
        for (int i = 0; i < n; ++i) {
            queue.retry(tick);
            // A text is kept only when it changes, so statusTexts is the sequence of distinct
            // states, starting with the text before the first tick.
            if (statusTexts.empty() || statusTexts.back() != status.text)
                statusTexts.push_back(status.text);
            tick = (tick + 1) % 40000;
        }
    }
};

class Uplink : public ::testing::Test {
protected:
    ScratchFolder scratch;
    TestPty pty;
    Station station;

    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        // The pseudo-terminal is reachable as port 1, which SetUp opens at 19200.
        ASSERT_TRUE(pty.linkAs(1));
        station.link.toggle(1, 19200, &station.window);
        ASSERT_TRUE(station.link.is_open());
        // Text 76 is the buffer-full message; its %s takes the dropped command's name, as
        // TwelveSubmissionsLeaveElevenAndNameTheFirst checks.
        LanguageTable::instance().setText(76, "Command buffer is full!Command<%s>has not been sent.");
    }
};

TEST_F(Uplink, SilentAircraftGetsSixFramesThenTheFailure)
{
    FakeButton rc("RC");
    // With ack false the command stays waiting, so each retry sends and nothing completes.
    rc.ack = false;
    submit_command("RC", &station.link, &rc, {0xD2, 0x00});
    ASSERT_EQ(station.queue.size(), 1);
    // Starting at 1 makes run(69) cover ticks 1 to 69.
    station.tick = 1;
    // Sent at ticks 10, 20, 30, 40, 50 and 60 (the first multiples of 10,
    // 20, 30, 40, 50 and 60 in turn) and given up at tick 70.
    station.run(69);
    EXPECT_EQ(station.queue.size(), 1);
    // Tick 70 is the one that gives up.
    station.run(1);
    EXPECT_EQ(station.queue.size(), 0);
    // The first entry is the empty status before any send; Retry Time 0 to 5 are the six sends.
    const std::vector<QString> expected = {
        "",
        "Command <RC> is being sent.Retry Time is 0.",
        "Command <RC> is being sent.Retry Time is 1.",
        "Command <RC> is being sent.Retry Time is 2.",
        "Command <RC> is being sent.Retry Time is 3.",
        "Command <RC> is being sent.Retry Time is 4.",
        "Command <RC> is being sent.Retry Time is 5.",
        "Command <RC> is failed,Any respond has not been received.",
    };
    EXPECT_EQ(station.statusTexts, expected);
    EXPECT_TRUE(rc.ack); // leaves its pending look
    // A failure rings no chime, unlike the success in the next test.
    EXPECT_EQ(station.chimes, 0);

    // Length 5 covers the two sync bytes, length, type and one data byte; the checksum is 0x05 +
    // 0xD2 + 0x00 = 0xD7.
    const Bytes frame = {0xA5, 0x5A, 0x05, 0xD2, 0x00, 0xD7, 0xAA};
    Bytes expectedWire;
    for (int i = 0; i < 6; ++i)
        expectedWire.insert(expectedWire.end(), frame.begin(), frame.end());
    Bytes heard;
    processUntil(
        [&] {
            const Bytes more = pty.readAll();
            heard.insert(heard.end(), more.begin(), more.end());
            return heard.size() >= expectedWire.size();
        },
        2000);
    // A further 50 ms catches any seventh frame, so equality shows exactly six were written.
    processFor(50);
    const Bytes rest = pty.readAll();
    heard.insert(heard.end(), rest.begin(), rest.end());
    EXPECT_EQ(heard, expectedWire);
}

TEST_F(Uplink, AcknowledgementCompletesAtTheNextPeriodTick)
{
    FakeButton nav("NAV");
    nav.ack = false;
    submit_command("NAV", &station.link, &nav, {0xD2, 0x02});
    station.tick = 1;
    // run(20) covers ticks 1 to 20; Retry Time 1 is the second send.
    station.run(20); // sent at 10 and 20
    EXPECT_EQ(station.statusTexts.back(), "Command <NAV> is being sent.Retry Time is 1.");
    nav.ack = true; // what an acknowledgement frame does
    // Ticks 21 to 29: after two sends the period is 30, so nothing is checked before tick 30.
    station.run(9);
    EXPECT_EQ(station.queue.size(), 1); // the period is now 30 ticks
    station.run(1);
    EXPECT_EQ(station.queue.size(), 0);
    EXPECT_EQ(station.status.text, "Command <NAV> is successful.");
    EXPECT_TRUE(station.status.status_refresh_pending);
    // One chime for the success.
    EXPECT_EQ(station.chimes, 1);
}

TEST_F(Uplink, AlreadyAcknowledgedSenderCompletesWithoutAWrite)
{
    FakeButton photo("Take Photo"); // acknowledged, say by a late reply
    submit_command("Take Photo", &station.link, &photo, {0xB4});
    station.tick = 1;
    // At tick 10, the first check, the sender is already acknowledged and the command completes.
    station.run(10);
    EXPECT_TRUE(station.queue.empty());
    EXPECT_EQ(station.status.text, "Command <Take Photo> is successful.");
    processFor(50);
    // Nothing reached the far end.
    EXPECT_TRUE(pty.readAll().empty());
}

TEST_F(Uplink, TwelveSubmissionsLeaveElevenAndNameTheFirst)
{
    std::vector<std::unique_ptr<FakeButton>> buttons;
    for (int i = 0; i < 12; ++i) {
        buttons.push_back(std::make_unique<FakeButton>(QString("C%1").arg(i)));
        buttons.back()->ack = false;
        // Each command carries its index as the second byte.
        submit_command(QString("C%1").arg(i), &station.link, buttons.back().get(), {0xD4, i});
    }
    // Eleven remain: C0, the first one submitted, is dropped, and the later ones keep their order.
    EXPECT_EQ(station.queue.size(), 11);
    EXPECT_EQ(station.queue.head().nameText(), "C1");
    EXPECT_EQ(station.queue.at(10).nameText(), "C11");
    EXPECT_EQ(station.status.text, "Command buffer is full!Command<C0>has not been sent.");
    EXPECT_EQ(station.chimes, 0);
    EXPECT_TRUE(buttons[0]->ack); // the dropped command's button is released
    EXPECT_FALSE(buttons[1]->ack);
}

TEST_F(Uplink, CommandLogLines)
{
    // The log line prints the clock as indices 5-3-4 0:1:2, so these values give 13-06-21
    // 12:30:05.
    station.link.setVehicleClock({12, 30, 5, 6, 21, 13});
    submit_command("RPV", &station.link, nullptr, {0xD2, 0x01});
    // Only the low byte of 0x1FF is logged, giving FF.
    submit_command("Circle", &station.link, nullptr, {0xD4, 0x01, 0x1FF});
    QFile log(commandlog::FILE_NAME);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    // The log is UTF-16 little-endian: the FF FE byte-order mark, then each ASCII character
    // followed by a zero byte.
    QByteArray expected("\xFF\xFE", 2);
    // Each line is the clock stamp, then each command byte as two hex digits after a comma, ending
    // in CR LF.
    for (const char *line : {"13-06-21 12:30:05,D2,01\r\n", "13-06-21 12:30:05,D4,01,FF\r\n"}) {
        for (const char *c = line; *c; ++c) {
            expected.append(*c);
            expected.append('\0');
        }
    }
    EXPECT_EQ(bytes, expected);
    // 3 x count + 19 characters a line, whatever the clock holds.
    EXPECT_EQ(commandlog::formatLine({255, 0, 0, 0, 0, 0}, nullptr, 0).size(), 19);
    const std::int32_t one[1] = {0x80};
    // An empty clock prints as zeros; one byte adds ",80", so the line is 19 + 3 = 22 characters.
    EXPECT_EQ(commandlog::formatLine({}, one, 1), "00-00-00 00:00:00,80\r\n");
}

TEST_F(Uplink, UnwritableLogDoesNotStopTheCommand)
{
    ASSERT_EQ(mkdir(commandlog::FILE_NAME, 0755), 0); // a folder where the log should be
    FakeButton rth("RTH");
    rth.ack = false;
    submit_command("RTH", &station.link, &rth, {0xD4, 0x00});
    // The failed log write still leaves the command queued.
    EXPECT_EQ(station.queue.size(), 1);
    station.tick = 1;
    // Ticks 1 to 10 reach the first send at tick 10.
    station.run(10);
    EXPECT_EQ(station.status.text, "Command <RTH> is being sent.Retry Time is 0.");
}

// A link planted where the log goes is not written through: the file it
// points at keeps its bytes, the line is refused and the command goes.
TEST_F(Uplink, ALinkInTheLogsPlaceIsNotFollowed)
{
    QFile target("elsewhere.txt");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("keep");
    target.close();
    ASSERT_EQ(symlink("elsewhere.txt", commandlog::FILE_NAME), 0);
    // Cleared so that any ELOOP seen comes from this append.
    errno = 0;
    EXPECT_FALSE(commandlog::append("13-06-21 12:30:05,D2,01\r\n"));
    EXPECT_EQ(errno, ELOOP);
    FakeButton rth("RTH");
    rth.ack = false;
    // A refused log line does not keep the command out of the queue.
    submit_command("RTH", &station.link, &rth, {0xD4, 0x00});
    EXPECT_EQ(station.queue.size(), 1);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "keep");
    // The link itself is left in place.
    EXPECT_TRUE(QFileInfo(commandlog::FILE_NAME).isSymLink());
}

TEST_F(Uplink, ClosedPortStillCountsTransmissions)
{
    // When closing, the arguments are ignored.
    station.link.toggle(0, 0, nullptr);
    FakeButton b("RC");
    b.ack = false;
    submit_command("RC", &station.link, &b, {0xD2, 0x00});
    station.tick = 1;
    // Ticks 1 to 70: the same schedule runs with the port closed and ends in the same failure text
    // at tick 70.
    station.run(70);
    EXPECT_TRUE(station.queue.empty());
    EXPECT_EQ(station.status.text, "Command <RC> is failed,Any respond has not been received.");
}

} // namespace
