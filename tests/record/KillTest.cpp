// A recording station killed outright keeps every frame but those of its
// last second, and no torn line.
#include "wire/LogLine.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace {

using Clock = std::chrono::steady_clock;

// Reads frame numbers as the child prints them, then kills it with SIGKILL after about three
// seconds. The log must then be a gapless run of numbered lines ending in CRLF that covers at
// least every frame heard a second or more before the kill.
TEST(RecorderKilled, LosesAtMostTheLastSecondOfFrames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("killed.log");
    QProcess child;
    child.start(qEnvironmentVariable("CORVANE_BIN") + "/flight_recorder_child", {path});
    ASSERT_TRUE(child.waitForStarted(5000));

    // When each frame's number was heard: never before it was recorded.
    std::vector<Clock::time_point> heard;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(3000);
    QByteArray pending;
    while (Clock::now() < until && child.state() == QProcess::Running) {
        child.waitForReadyRead(20);
        pending += child.readAllStandardOutput();
        // Each complete line must be the next number in order. A partial line stays in pending
        // until its newline arrives.
        for (qsizetype feed; (feed = pending.indexOf('\n')) >= 0; pending.remove(0, feed + 1)) {
            ASSERT_EQ(pending.left(feed).toInt(), int(heard.size()));
            heard.push_back(Clock::now());
        }
    }
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
    const Clock::time_point killedAt = Clock::now();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(5000));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    ASSERT_TRUE(all.isEmpty() || all.endsWith("\r\n")) << "a torn last line";
    int kept = 0;
    for (const QByteArray &line : all.split('\n')) {
        if (line.isEmpty())
            continue;
        wire::FrameBody body {};
        ASSERT_TRUE(flightlog::parseLine(line.constData(), std::size_t(line.size()), body)) << line.toStdString();
        // Bytes 2 to 4 hold the frame number big-endian, as the child writes it, so the kept lines
        // must count up from 0 with no gap.
        ASSERT_EQ(body[2] << 16 | body[3] << 8 | body[4], kept);
        ++kept;
    }
    int due = 0; // frames recorded a second or more before the kill
    // heard is in rising time order, so counting from the front stops at the first frame heard
    // less than a second before the kill.
    while (std::size_t(due) < heard.size() && heard[std::size_t(due)] <= killedAt - std::chrono::seconds(1))
        ++due;
    // Makes sure the check below is not passed trivially by a child that barely ran.
    ASSERT_GT(due, 100) << "the recorder hardly ran";
    EXPECT_GE(kept, due);
}

} // namespace
