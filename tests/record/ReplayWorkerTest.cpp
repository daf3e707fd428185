// Replay of a flight log file: which lines are frames, how the worker
// paces, pauses, stops and seeks, and that a replayed flight decodes as
// the recorded one did.
#include "link/DataLink.h"
#include "record/FlightLog.h"
#include "record/ReplayWorker.h"
#include "sim/FlightModel.h"
#include "sim/TelemetryFrames.h"
#include "telemetry/TelemetryDecoder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <tuple>

#include <sys/stat.h>

namespace {

// Returns the body's first length() bytes as ints, so they can be compared with the expected
// values.
std::vector<int> valuesOf(const wire::FrameBody &body)
{
    return std::vector<int>(body.bytes, body.bytes + body.length());
}

TEST(LogLine, TakesWellFormedFramesAndSkipsTheRest)
{
    // A 128-value line, the largest accepted: the count 128, the type 241, then 126 ones.
    const std::string longest = "#DATA1,128,241" + [] {
        std::string s;
        for (int i = 2; i < 128; ++i)
            s += ",1";
        return s;
    }();
    std::vector<int> longestValues(128, 1);
    longestValues[0] = 128;
    longestValues[1] = 241;
    // A line is taken only if it has #DATA and one digit, then N between 2 and 128, then exactly N
    // plain decimal values from 0 to 255 separated by single commas, with at most one trailing CR.
    // An empty list of values means the line must be skipped.
    const struct {
        std::string line;
        std::vector<int> values; // empty: skipped
        // clang-format off
    } cases[] = {
        {"#DATA3,5,243,1,2,3\r", {5, 243, 1, 2, 3}},
        {"#DATA3,5,243,1,2,3", {5, 243, 1, 2, 3}}, // no carriage return
        {"#DATA1,2,241", {2, 241}},
        {"#DATA9,3,0,255", {3, 0, 255}},
        {longest, longestValues},
        {"", {}},
        {"\r", {}},
        {"#DATA", {}},
        {"#DATA1", {}},
        {"#DATA1,", {}},
        {"#DATAx,3,1,2", {}},
        {"#DATA12,3,1,2", {}},
        {"#DATA1,1,241", {}}, // N below 2
        {"#DATA1,0", {}},
        {"#DATA1,4,241,1", {}}, // fewer values than N
        {"#DATA1,3,241,1,2", {}}, // more values than N
        {"#DATA1,3,241,256", {}}, // out of a byte
        {"#DATA1,3,241,-1", {}},
        {"#DATA1,3,241,+1", {}},
        {"#DATA1,3,241, 1", {}},
        {"#DATA1,3,241,1,", {}},
        {"#DATA1,3,241,,1", {}},
        {"#DATA1,3,241,1\r\r", {}},
        {"#DATA1,3,241,99999999999999999999", {}},
        {"#DATA1,129" + longest.substr(10) + ",1", {}}, // N above 128
        {"#DATB1,3,241,1", {}},
        {"xx#DATA1,3,241,1", {}},
        {"ATA1,3,241,1", {}}, // the fragment a seek leaves
    };
    // clang-format on
    for (const auto &c : cases) {
        wire::FrameBody body {};
        // Whether the line is taken must match whether values are expected, and a taken line must
        // yield exactly those values.
        const bool taken = flightlog::parseLine(c.line.data(), c.line.size(), body);
        EXPECT_EQ(taken, !c.values.empty()) << c.line;
        if (taken) {
            EXPECT_EQ(valuesOf(body), c.values) << c.line;
        }
    }
}

// A log file of `frames` periodic frames, each carrying its number in
// bytes 2 and 3, with `between` written after every frame's line.
std::string writeLog(const QTemporaryDir &dir, const char *name, int frames, const std::string &between = {})
{
    // Each line carries frame number i split big-endian over body bytes 2 and 3, between the fixed
    // values 6,241 and 7,170.
    const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < frames; ++i)
        out << "#DATA1,6,241," << (i >> 8) << ',' << (i & 0xFF) << ",7,170\r\n" << between;
    return path;
}

// Reads back the number that writeLog stored in bytes 2 and 3.
int numberOf(const wire::FrameBody &body) { return body[2] << 8 | body[3]; }

// A worker on a file whose sleeps are recorded, not slept.
struct Playback {
    // The stop flag that ReplayControl shares. Setting it from a callback ends run.
    std::atomic<bool> stopped {false};
    ReplayControl control {stopped};
    std::vector<int> frames;   // numbers of the frames handed on
    std::vector<int> sleeps;   // every slice asked for
    std::vector<int> progress; // positions reported
    int endNotices = 0;
    bool finishedStopped = false;
    std::function<void(Playback &)> onFrame;
    std::function<void(Playback &)> onSleep;

    bool play(const std::string &path)
    {
        // The reader is opened first, so a refused file makes play return false before any worker
        // is created. The worker then takes ownership of the reader.
        auto reader = std::make_unique<flightlog::LogReader>();
        if (!reader->open(path))
            return false;
        ReplayWorker worker(control, std::move(reader));
        // These callbacks replace the worker's delivery and sleep, so run executes on this thread
        // and every sleep is only recorded, not waited.
        worker.deliverFrame = [this](wire::FrameBody &body) {
            frames.push_back(numberOf(body));
            if (onFrame)
                onFrame(*this);
        };
        worker.sleep = [this](int ms) {
            sleeps.push_back(ms);
            if (sleeps.size() > 100000)
                stopped = true; // a test that never lets go
            if (onSleep)
                onSleep(*this);
        };
        worker.reportProgress = [this](int p) { progress.push_back(p); };
        worker.endOfFile = [this] { ++endNotices; };
        // Records whether the stop flag was set when the worker finished, whether by a test
        // callback or by the worker itself.
        worker.finished = [this] { finishedStopped = stopped; };
        worker.run();
        return true;
    }
};

std::vector<int> upTo(int count)
{
    std::vector<int> v(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        v[std::size_t(i)] = i;
    return v;
}

TEST(ReplayWorker, PacesEachFrameInFourSlicesOfTheInterval)
{
    QTemporaryDir dir;
    const std::string path = writeLog(dir, "three.log", 3);
    const struct {
        int intervalMs;
        int slice;
    } cases[] = {{1, 1}, {2, 1}, {0, 1}, {40, 10}, {41, 10}, {256, 64}, {2048, 512}};
    for (const auto &c : cases) {
        Playback run;
        run.control.intervalMs = c.intervalMs;
        ASSERT_TRUE(run.play(path));
        EXPECT_EQ(run.frames, upTo(3));
        // Twelve slices, each slept in pieces of at most WAKE_MS.
        std::vector<int> slice;
        // A slice longer than WAKE_MS is slept as whole WAKE_MS pieces plus a smaller remainder.
        for (int left = c.slice; left > 0; left -= ReplayControl::WAKE_MS)
            slice.push_back(std::min(left, ReplayControl::WAKE_MS));
        std::vector<int> expected;
        for (int i = 0; i < 12; ++i)
            expected.insert(expected.end(), slice.begin(), slice.end());
        EXPECT_EQ(run.sleeps, expected) << c.intervalMs << " ms";
        EXPECT_EQ(run.endNotices, 1);
        // Reaching the end of the file sets the stop flag, so finished sees it set even though the
        // test never stopped the run.
        EXPECT_TRUE(run.finishedStopped);
        // The last progress report, at the end of the file, is 100.
        EXPECT_EQ(run.progress.back(), 100);
    }
}

TEST(ReplayWorker, TakesANewIntervalAtTheNextSlice)
{
    QTemporaryDir dir;
    Playback run;
    // The default interval gives 10 ms slices. After two of them the interval becomes 160, so the
    // remaining six slices of the two frames take 40 each.
    run.onSleep = [](Playback &r) {
        if (r.sleeps.size() == 2)
            r.control.intervalMs = 160;
    };
    ASSERT_TRUE(run.play(writeLog(dir, "two.log", 2)));
    EXPECT_EQ(run.sleeps, (std::vector<int> {10, 10, 40, 40, 40, 40, 40, 40}));
}

TEST(ReplayWorker, PauseHoldsThePlaceAndResumeGoesOnWithTheNextFrame)
{
    QTemporaryDir dir;
    Playback run;
    // Pausing just after frame 1 is handed on takes effect in frame 1's first slice.
    run.onFrame = [](Playback &r) {
        if (r.frames.size() == 2)
            r.control.paused = true;
    };
    run.onSleep = [](Playback &r) {
        // holding must equal paused at every sleep, so holding reports whether the worker is
        // actually waiting in a pause.
        EXPECT_EQ(r.control.holding, r.control.paused);
        // Three 100 ms waits while paused.
        if (std::count(r.sleeps.begin(), r.sleeps.end(), ReplayControl::PAUSE_SLICE_MS) == 3)
            r.control.paused = false;
    };
    ASSERT_TRUE(run.play(writeLog(dir, "five.log", 5)));
    EXPECT_EQ(run.frames, upTo(5));
    // Frame 1: the pause takes the first slice, the other three pace on.
    std::vector<int> expected = {10, 10, 10, 10, 100, 100, 100, 10, 10, 10};
    // Frames 2 to 4 then add four 10 ms slices each, and the last frame's wait is included.
    expected.resize(expected.size() + 12, 10);
    EXPECT_EQ(run.sleeps, expected);
}

TEST(ReplayWorker, StopWhilePausedEndsAtTheNextPauseSliceWithoutTheEndNotice)
{
    QTemporaryDir dir;
    Playback run;
    // The pause comes right after frame 0, and the stop comes during the fourth pause wait, so no
    // further frame or end-of-file notice follows.
    run.onFrame = [](Playback &r) { r.control.paused = true; };
    run.onSleep = [](Playback &r) {
        if (r.sleeps.size() == 4)
            r.stopped = true;
    };
    ASSERT_TRUE(run.play(writeLog(dir, "many.log", 50)));
    // Only frame 0 is handed on, because the stop ends the pause without going on to the next
    // frame.
    EXPECT_EQ(run.frames, upTo(1));
    EXPECT_EQ(run.sleeps, std::vector<int>(4, ReplayControl::PAUSE_SLICE_MS));
    EXPECT_EQ(run.endNotices, 0);
    EXPECT_TRUE(run.finishedStopped);
}

TEST(ReplayWorker, SkipsLinesThatAreNotFramesWithoutAPause)
{
    QTemporaryDir dir;
    // After every frame comes junk: blank lines, a short frame, plain text, a value of 300, a
    // 600-character line and a 600-character #DATA1 line. None of it is played or adds a wait, so
    // 20 frames give exactly 80 slices.
    const std::string junk = "\r\n\n#DATA1,4,241,1\r\nnot a frame\r\n#DATA1,3,241,300,1\r\n" + std::string(600, '7') +
                             "\r\n#DATA1," + std::string(600, '1') + "\r\n";
    Playback run;
    ASSERT_TRUE(run.play(writeLog(dir, "mixed.log", 20, junk)));
    EXPECT_EQ(run.frames, upTo(20));
    EXPECT_EQ(run.sleeps.size(), 80u);
}

TEST(ReplayWorker, ALastLineWithoutAFeedIsNotPlayed)
{
    QTemporaryDir dir;
    const std::string path = writeLog(dir, "cut.log", 3);
    // The appended line would parse, but it has no newline, so it is never played.
    std::ofstream(path, std::ios::app | std::ios::binary) << "#DATA1,6,241,0,3,7,170";
    Playback run;
    ASSERT_TRUE(run.play(path));
    EXPECT_EQ(run.frames, upTo(3));
}

TEST(ReplayWorker, APickedPositionIsReachedAtTheEndOfTheLine)
{
    QTemporaryDir dir;
    const int total = 10000;
    const std::string path = writeLog(dir, "seek.log", total);
    Playback run;
    // The pick is made while frame 0 is handed on, and stopping at the third frame ends the run
    // right after the jump.
    run.onFrame = [](Playback &r) {
        if (r.frames.size() == 1)
            r.control.seekPercent = 50;
        if (r.frames.size() == 3)
            r.stopped = true;
    };
    ASSERT_TRUE(run.play(path));
    // The line under way is handed on, then the cut line is skipped and
    // the first whole line after the middle byte comes.
    std::ifstream in(path, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The seek should land on the first whole line that starts after the file's middle byte.
    const std::size_t next = all.find('\n', all.size() / 2) + 1;
    wire::FrameBody middle {};
    ASSERT_TRUE(flightlog::parseLine(all.data() + next, all.find('\n', next) - next, middle));
    ASSERT_EQ(run.frames.size(), 3u);
    // Frame 1, read before the jump took effect, is still handed on.
    EXPECT_EQ(run.frames[1], 1);
    EXPECT_EQ(run.frames[2], numberOf(middle));
    EXPECT_EQ(run.progress.back(), 50);
    // The worker leaves seekPercent as it was set after making the jump.
    EXPECT_EQ(run.control.seekPercent, 50);
    // Frame 0's wait ends at the pick; frame 1, from before the jump, is
    // not waited on.
    EXPECT_TRUE(run.sleeps.empty());
}

TEST(ReplayWorker, APickEndsTheWaitWithinAPiece)
{
    QTemporaryDir dir;
    Playback run;
    // At 2048 ms the slice is 512, longer than one WAKE_MS piece, so a single recorded piece shows
    // the pick cut the wait short.
    run.control.intervalMs = 2048;
    run.onSleep = [](Playback &r) {
        if (r.sleeps.size() == 1)
            r.control.seekPercent = 50;
    };
    run.onFrame = [](Playback &r) {
        if (r.frames.size() == 3)
            r.stopped = true;
    };
    ASSERT_TRUE(run.play(writeLog(dir, "pick.log", 100)));
    ASSERT_EQ(run.frames.size(), 3u);
    EXPECT_EQ(run.frames[1], 1);
    // The lines differ slightly in length with the digits of each number, so the middle byte lands
    // near frame 50 of 100 but not exactly on it.
    EXPECT_NEAR(run.frames[2], 50, 3);
    // The pick ends the wait after one piece, not a quarter of 2048 ms.
    EXPECT_EQ(run.sleeps, std::vector<int> {ReplayControl::WAKE_MS});
}

TEST(ReplayWorker, APositionPickedBeforeTheStartIsReachedAfterTheFirstLine)
{
    QTemporaryDir dir;
    Playback run;
    // A pick set before run starts is acted on after the first line, and play then continues to
    // the last frame.
    run.control.seekPercent = 90;
    ASSERT_TRUE(run.play(writeLog(dir, "late.log", 1000)));
    ASSERT_GE(run.frames.size(), 2u);
    EXPECT_EQ(run.frames[0], 0);
    // The result is about 900 of 1000, give or take 20, because line lengths vary with the digits
    // of the numbers.
    EXPECT_NEAR(run.frames[1], 900, 20);
    EXPECT_EQ(run.frames.back(), 999);
}

TEST(ReplayWorker, AnEmptyMissingOrEndlessFile)
{
    QTemporaryDir dir;
    Playback empty;
    // An empty file still opens, plays nothing and gives the end-of-file notice.
    ASSERT_TRUE(empty.play(writeLog(dir, "empty.log", 0)));
    EXPECT_TRUE(empty.frames.empty());
    EXPECT_EQ(empty.endNotices, 1);
    // Nothing to play, or a device, FIFO or folder that would never end or
    // never answer: refused at once.
    const std::string fifo = dir.filePath("fifo.log").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A missing name, /dev/zero, the folder itself and a FIFO all make open fail, so play returns
    // false without running.
    for (const std::string &path :
         {dir.filePath("none.log").toStdString(), std::string("/dev/zero"), dir.path().toStdString(), fifo}) {
        Playback refused;
        EXPECT_FALSE(refused.play(path)) << path;
    }
}

// Every value the decoder derives, to compare two decodings.
auto fieldsOf(const TelemetryState &s)
{
    // A tuple lets two decodings be compared field by field in one step. Member 8 is
    // position_valid, which is checked after the recording.
    return std::make_tuple(
        s.mode_rc, s.mode_rpv, s.mode_nav, s.mode_path_nav, s.mode_click_point, s.mode_rth, s.mode_circle,
        s.mode_auto_takeoff, s.position_valid, s.mode_auto_land, s.latitude, s.longitude, s.temperature,
        s.target_distance, s.data_radio_rate, s.target_waypoint, s.battery1_voltage, s.battery2_voltage, s.current,
        s.consumed_charge, s.gps_data_rate, s.roll, s.pitch, s.heading, s.gps_speed, s.altitude, s.target_speed,
        s.target_altitude, s.servo_aileron, s.servo_elevator, s.servo_throttle, s.servo_rudder, s.ahrs_rate,
        s.ahrs_error, s.gps_altitude, s.satellites, s.photo_latitude, s.photo_longitude, s.alarm_flags, s.clock_hour,
        s.clock_minute, s.clock_second, s.clock_month, s.clock_day, s.clock_year, s.side_offset);
}

struct Station {
    TelemetryState state;
    CommandQueue queue;
    StatusMessage status;
    DataLink link;
    TelemetryDecoder decoder {state, queue, status, link};
};

TEST(ReplayWorker, AReplayedFlightDecodesAsTheRecordedOneFrameForFrame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("flight.log");
    Station live;
    FlightLog recorder(live.link);
    live.decoder.setRecorder(&recorder);
    ASSERT_TRUE(FlightLog::OpenFlightLog(live.link, path));
    sim::FlightModel model(sim::FlightPlan {}, 3);
    std::vector<decltype(fieldsOf(live.state))> recorded;
    // 4000 steps of 0.025 s, cycling through navigation, status, attitude and photo frames.
    for (int slot = 0; slot < 4000; ++slot) {
        model.step(0.025);
        const sim::FrameData frame = slot % 4 == 0   ? sim::navigationFrame(model.state())
                                     : slot % 4 == 1 ? sim::statusFrame(model.state())
                                     : slot % 4 == 2 ? sim::attitudeFrame(model.state())
                                                     : sim::photoFrame(model.state());
        std::uint8_t bytes[136];
        sim::encode(frame, bytes);
        wire::FrameBody body {};
        // bytes[2] holds the body's length, and copying starts there, so the two bytes before it
        // are not part of the body the decoder sees.
        std::copy(bytes + 2, bytes + 2 + bytes[2], body.bytes);
        live.decoder.onFrame(body);
        // The state decoded after each frame is kept, so the replay can be matched against it
        // frame by frame.
        recorded.push_back(fieldsOf(live.state));
    }
    live.link.closeFlightLog();
    ASSERT_TRUE(std::get<8>(recorded.back())) << "the flight never had a position";

    Station replayed;
    // Clearing the link's stop flag marks a replay as running. ReplayControl shares that flag, so
    // the worker sets it again at the end of the file.
    replayed.link.setReplayStopped(false);
    ReplayControl control(replayed.link.replayStoppedFlag());
    auto reader = std::make_unique<flightlog::LogReader>();
    ASSERT_TRUE(reader->open(path.toStdString()));
    ReplayWorker worker(control, std::move(reader));
    std::size_t frame = 0;
    std::size_t mismatches = 0;
    worker.deliverFrame = [&](wire::FrameBody &body) {
        replayed.decoder.onFrame(body);
        if (frame < recorded.size() && fieldsOf(replayed.state) != recorded[frame])
            ++mismatches;
        ++frame;
    };
    // Sleeps do nothing, so the whole file replays at once.
    worker.sleep = [](int) {};
    worker.run();
    EXPECT_EQ(frame, recorded.size());
    EXPECT_EQ(mismatches, 0u);
    // The worker reaching the end of the file sets the link's flag back to stopped.
    EXPECT_TRUE(replayed.link.replayStopped());
}

} // namespace
