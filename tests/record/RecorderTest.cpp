// The recorder: the lines it writes, which frames it takes, the file's
// life with the link, and how lines reach the disk.
#include "link/DataLink.h"
#include "record/FlightLog.h"
#include "telemetry/TelemetryDecoder.h"
#include "Files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace {

using Clock = FlightLogFile::Clock;

// Copies the given bytes into a zeroed body starting at index 0. Each call here puts the body's
// byte count first, and that is what length() reads back.
wire::FrameBody bodyOf(std::initializer_list<int> bytes)
{
    wire::FrameBody body {};
    std::size_t i = 0;
    for (int b : bytes)
        body[i++] = std::uint8_t(b);
    return body;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // An unreadable file gives a marker text, so a comparison fails with a visible reason instead
    // of matching an empty result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class Recorder : public ::testing::Test {
protected:
    QTemporaryDir dir;
    DataLink link;
    FlightLog log {link};
    TelemetryState state;
    CommandQueue queue;
    StatusMessage status;
    TelemetryDecoder decoder {state, queue, status, link};

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The decoder passes frames to this fixture's FlightLog, so feeding frames to onFrame
    // exercises the recorder's choice of which frames to keep.
    void SetUp() override { decoder.setRecorder(&log); }
};

TEST_F(Recorder, WritesTheTagAndEveryByteOfTheBody)
{
    wire::FrameBody sixty {};
    sixty[0] = 60;
    sixty[1] = 0xF3;
    for (int i = 2; i < 60; ++i)
        sixty[std::size_t(i)] = std::uint8_t(i * 7);
    // The expected line for the 60-byte body is the tag, then every byte in decimal with commas
    // between them, then CRLF.
    QByteArray expected = "#DATA3";
    for (int i = 0; i < 60; ++i)
        expected += "," + QByteArray::number(sixty[std::size_t(i)]);
    expected += "\r\n";

    const struct {
        const char *tag;
        wire::FrameBody body;
        QByteArray line;
    } cases[] = {
        {"#DATA3", bodyOf({5, 0xF3, 1, 2, 3}), "#DATA3,5,243,1,2,3\r\n"},
        {"#DATA1", bodyOf({4, 0xF1, 0, 255}), "#DATA1,4,241,0,255\r\n"},
        {"#DATA3", sixty, expected},
    };
    for (const auto &c : cases) {
        // Each case reopens the same file, which starts it empty again, so only that case's line
        // is compared.
        ASSERT_TRUE(FlightLog::OpenFlightLog(link, path("one.log")));
        log.record(c.tag, c.body.length(), c.body);
        link.closeFlightLog();
        EXPECT_EQ(contents(path("one.log")), c.line);
    }
    EXPECT_EQ(expected.count(','), 60);
}

TEST_F(Recorder, TakesOnlyThePeriodicFramesAndNoneDuringAReplay)
{
    ASSERT_TRUE(FlightLog::OpenFlightLog(link, path("flight.log")));
    // Acknowledgement, gyro test, read-backs and route replies, then the
    // four periodic types.
    for (int type : {0xFA, 0x81, 0xBB, 0xEB, 0xDB, 0xDD, 0xCB, 0xCD, 0xF0, 0xF5, 0xF1, 0xF2, 0xF3, 0xF4}) {
        wire::FrameBody body = bodyOf({6, type, 1, 2, 9, 0xAA});
        decoder.onFrame(body);
    }
    // Clearing the stop flag marks a replay as running, and a periodic frame that arrives then is
    // not recorded. The flag is set again before the log is closed.
    link.setReplayStopped(false);
    wire::FrameBody replayed = bodyOf({6, 0xF1, 7, 7, 9, 0xAA});
    decoder.onFrame(replayed);
    link.setReplayStopped(true);
    link.closeFlightLog();
    // Only types 0xF1 to 0xF4 are written, each under #DATA followed by the type's low digit, in
    // the order they arrived.
    EXPECT_EQ(contents(path("flight.log")), "#DATA1,6,241,1,2,9,170\r\n#DATA2,6,242,1,2,9,170\r\n"
                                            "#DATA3,6,243,1,2,9,170\r\n#DATA4,6,244,1,2,9,170\r\n");
}

TEST_F(Recorder, ReconnectingToTheSameFileStartsItAfresh)
{
    const wire::FrameBody body = bodyOf({4, 0xF2, 1, 2});
    ASSERT_TRUE(FlightLog::OpenFlightLog(link, path("same.log")));
    for (int i = 0; i < 50; ++i)
        log.record("#DATA2", 4, body);
    // Opening the name already in use truncates the file, so the 50 earlier lines are gone.
    ASSERT_TRUE(FlightLog::OpenFlightLog(link, path("same.log")));
    log.record("#DATA2", 4, body);
    link.closeFlightLog();
    EXPECT_EQ(contents(path("same.log")), "#DATA2,4,242,1,2\r\n");
    // A log that fails to open leaves no log attached to the link.
    EXPECT_FALSE(FlightLog::OpenFlightLog(link, path("no/such/folder.log")));
    EXPECT_EQ(link.flightLog(), nullptr);
}

// The log is made where the operator named it, never through a link
// planted there: the file it points at keeps its bytes and the reason is
// told.
TEST_F(Recorder, ALinkInTheLogsPlaceIsNotFollowed)
{
    QFile target(path("elsewhere.txt"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("keep");
    target.close();
    for (const char *at : {"planted.log", "dangling.log"}) {
        SCOPED_TRACE(at);
        // One link points at an existing file and one dangles. Both must be refused with ELOOP,
        // and neither may create or change the file it points at.
        const QString pointed = at[0] == 'p' ? target.fileName() : path("made-through-the-link.log");
        ASSERT_EQ(::symlink(QFile::encodeName(pointed).constData(), QFile::encodeName(path(at)).constData()), 0);
        int error = 0;
        EXPECT_FALSE(FlightLog::OpenFlightLog(link, path(at), &error));
        EXPECT_EQ(error, ELOOP);
        EXPECT_EQ(link.flightLog(), nullptr);
    }
    EXPECT_EQ(contents(target.fileName()), "keep");
    EXPECT_FALSE(QFile::exists(path("made-through-the-link.log")));
}

TEST_F(Recorder, LinesReachTheDiskWithinTheFlushPeriodAndAtClose)
{
    FlightLogFile &file = link.flightLogFile();
    ASSERT_TRUE(FlightLog::OpenFlightLog(link, path("timed.log")));
    const Clock::time_point start = Clock::now();
    // The 14 bytes are held in a buffer, and nothing reaches the file until flushIfDue is given a
    // time past FLUSH_PERIOD after start.
    file.append("#DATA1,2,241\r\n", 14, start);
    file.flushIfDue(start);
    EXPECT_EQ(QFile(path("timed.log")).size(), 0); // held, not yet due
    file.flushIfDue(start + FlightLogFile::FLUSH_PERIOD + std::chrono::milliseconds(1));
    EXPECT_EQ(contents(path("timed.log")), "#DATA1,2,241\r\n");

    file.append("#DATA2,2,242\r\n", 14, Clock::now());
    // When the second line is appended, the file still holds only the first 14 bytes, which shows
    // that append does not write at once.
    EXPECT_EQ(QFile(path("timed.log")).size(), 14);
    link.closeFlightLog();
    EXPECT_EQ(contents(path("timed.log")), "#DATA1,2,241\r\n#DATA2,2,242\r\n");
}

TEST_F(Recorder, AFullDiskIsToldOnceAndTheStationGoesOn)
{
    std::FILE *full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full here";
    std::vector<int> errors;
    // Every write to /dev/full fails with ENOSPC, and the callback collects each reported error so
    // they can be counted.
    link.flightLogFile().onWriteError = [&](int error) { errors.push_back(error); };
    link.attachFlightLog(full);
    const wire::FrameBody body = bodyOf({4, 0xF1, 1, 2});
    for (int i = 0; i < 3; ++i) {
        log.record("#DATA1", 4, body);
        link.flightLogFile().flush();
    }
    link.closeFlightLog();
    // Three failing flushes and a close give a single report, so a write failure is reported once
    // for each attached file.
    EXPECT_EQ(errors, std::vector<int> {ENOSPC});
    // A new file is told afresh.
    link.attachFlightLog(std::fopen("/dev/full", "wb"));
    log.record("#DATA1", 4, body);
    link.closeFlightLog();
    EXPECT_EQ(errors, (std::vector<int> {ENOSPC, ENOSPC}));
}

} // namespace
