// Replay of long flight logs written by the simulated aircraft: frames per
// second read from a one-hour log with no pacing (the fastest replay), and
// with every frame also decoded as the station does; the memory a replay
// holds for an hour-long and a ten-hour log; how long a seek to the middle
// of the ten-hour log takes to land; and the real pacing at 1, 40 and
// 256 ms per frame with a stop while paused.
//   replay_bench [folder for the logs, default a temporary one]
#include "app/CMapDlg.h"
#include "MapLoading.h"
#include "link/DataLink.h"
#include "record/ReplayWorker.h"
#include "sim/Simulator.h"
#include "telemetry/TelemetryDecoder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The process's resident memory high-water mark, in KB.
long peakKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

bool writeLog(const std::string &path, double seconds)
{
    sim::SimOptions options;
    options.duration = seconds;
    std::FILE *quiet = std::fopen("/dev/null", "w");
    sim::Simulator simulator(options, quiet);
    const int result = simulator.writeLog(path);
    std::fclose(quiet);
    return result == 0;
}

struct Played {
    long frames = 0;
    double seconds = 0;
};

// A worker over the log at `path`, not yet running; no worker when the log
// does not open.
struct BenchReplay {
    std::atomic<bool> stopped {false};
    ReplayControl control {stopped};
    std::unique_ptr<ReplayWorker> worker;
    explicit BenchReplay(const std::string &path, int intervalMs = 0)
    {
        control.intervalMs = intervalMs;
        auto reader = std::make_unique<flightlog::LogReader>();
        if (reader->open(path))
            worker = std::make_unique<ReplayWorker>(control, std::move(reader));
    }
};

// Plays the whole file without pacing, keeping every frame when `kept` is given.
Played playAll(const std::string &path, std::vector<wire::FrameBody> *kept = nullptr)
{
    BenchReplay replay(path);
    if (!replay.worker)
        return {};
    ReplayWorker &worker = *replay.worker;
    Played played;
    worker.deliverFrame = [&](wire::FrameBody &body) {
        ++played.frames;
        if (kept)
            kept->push_back(body);
    };
    worker.sleep = [](int) {};
    const Clock::time_point start = Clock::now();
    worker.run();
    played.seconds = secondsSince(start);
    return played;
}

// The decoder alone on the same frames, timed apart from reading them.
double decodeSeconds(std::vector<wire::FrameBody> &frames)
{
    TelemetryState state;
    CommandQueue queue;
    StatusMessage status;
    DataLink link;
    TelemetryDecoder decoder(state, queue, status, link);
    const Clock::time_point start = Clock::now();
    for (wire::FrameBody &body : frames)
        decoder.onFrame(body);
    return secondsSince(start);
}

// From the pick of the middle to the first frame read there. Without
// pacing the pick is made on the thousandth frame; with real sleeps at
// `intervalMs` a frame it is made as the third frame's first wait begins,
// the longest a pick can wait for a slice to end.
double seekMs(const std::string &path, int intervalMs = 0)
{
    BenchReplay replay(path, intervalMs);
    if (!replay.worker)
        return -1;
    ReplayWorker &worker = *replay.worker;
    ReplayControl &control = replay.control;
    std::atomic<bool> &stopped = replay.stopped;
    Clock::time_point picked;
    bool pickMade = false;
    double ms = -1;
    int frames = 0;
    auto pick = [&] {
        picked = Clock::now();
        pickMade = true;
        control.seekPercent = 50;
    };
    worker.deliverFrame = [&](wire::FrameBody &) {
        ++frames;
        if (!intervalMs && frames == 1000) {
            pick();
        } else if (pickMade && control.positionPercent >= 50) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - picked).count();
            stopped = true;
        }
    };
    worker.sleep = [&](int slice) {
        if (!intervalMs)
            return;
        if (frames == 3 && !pickMade)
            pick();
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    };
    worker.run();
    return ms;
}

// The whole station's handling of each frame (message 1212: the decoder,
// the buttons that mirror the modes, the aircraft and its track on the
// map), as a replay hands it over; the drawing waits for the next tick and
// is not counted.
double stationSeconds(std::vector<wire::FrameBody> &frames)
{
    QTemporaryDir folder;
    const QString here = QDir::currentPath();
    QDir::setCurrent(folder.path());
    QFile::link(QStringLiteral(CORVANE_DATA "/Asia Map"), QStringLiteral("Asia Map"));
    double seconds = -1;
    {
        CMapDlg dlg;
        dlg.initDialog();
        waitForMap(dlg.mapArea()); // the aircraft and its track are drawn, as in flight
        const Clock::time_point start = Clock::now();
        for (wire::FrameBody &body : frames)
            platform::send(&dlg.messages(), platform::MSG_DOWNLINK_FRAME, body.type(),
                           reinterpret_cast<platform::LParam>(&body));
        seconds = secondsSince(start);
    }
    QDir::setCurrent(here);
    return seconds;
}

// Real sleeps: milliseconds per frame at `intervalMs`.
double pacedMsPerFrame(const std::string &path, int intervalMs, int frames)
{
    BenchReplay replay(path, intervalMs);
    if (!replay.worker)
        return -1;
    ReplayWorker &worker = *replay.worker;
    std::atomic<bool> &stopped = replay.stopped;
    int seen = 0;
    Clock::time_point first;
    double ms = -1;
    worker.deliverFrame = [&](wire::FrameBody &) {
        if (seen == 0)
            first = Clock::now();
        if (++seen == frames + 1) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - first).count() / frames;
            stopped = true;
        }
    };
    worker.run();
    return ms;
}

// A running replay paused, then stopped: how long until its worker ends.
double stopWhilePausedMs(const std::string &path)
{
    std::atomic<bool> stopped {true};
    Replay replay(stopped);
    replay.control().paused = true;
    if (!replay.start(path, [](ReplayWorker &) {}))
        return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const Clock::time_point start = Clock::now();
    replay.stop();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    const std::string folder = argc > 1 ? argv[1] : scratch.path().toStdString();
    const std::string hour = folder + "/hour.log", tenHours = folder + "/ten-hours.log";

    Clock::time_point start = Clock::now();
    if (!writeLog(hour, 3600) || !writeLog(tenHours, 36000)) {
        std::fprintf(stderr, "replay_bench: cannot write the logs in %s\n", folder.c_str());
        return 1;
    }
    std::printf("logs written by the simulated aircraft in %.1f s\n", secondsSince(start));

    const long before = peakKb();
    const Played read = playAll(hour);
    const long afterHour = peakKb();
    std::printf("one-hour log, no pacing: %ld frames read in %.3f s = %.0f frames/s (%.0fx real time), %.0f ns a "
                "frame\n",
                read.frames, read.seconds, read.frames / read.seconds, 3600 / read.seconds,
                read.seconds / read.frames * 1e9);
    const Played ten = playAll(tenHours);
    const long afterTen = peakKb();
    std::printf("ten-hour log: %ld frames in %.2f s\n", ten.frames, ten.seconds);
    std::vector<wire::FrameBody> frames;
    playAll(hour, &frames);
    const double decoding = decodeSeconds(frames);
    std::printf("the decoder alone on the hour's frames: %.3f s = %.0f ns a frame (%.0f%% of reading)\n", decoding,
                decoding / frames.size() * 1e9, decoding / read.seconds * 100);
    const double station = stationSeconds(frames);
    std::printf("the station handling the hour's frames (decoder, buttons, map): %.2f s = %.1f us a frame "
                "(%.0fx reading)\n",
                station, station / frames.size() * 1e6, station / read.seconds);
    std::printf("peak resident memory: %ld KB before, %ld KB after the hour, %ld KB after ten hours\n", before,
                afterHour, afterTen);
    std::printf("seek to the middle of the ten-hour log: landed in %.3f ms without pacing, %.1f ms at 256 ms a frame, "
                "%.1f ms at 2048 ms a frame\n",
                seekMs(tenHours), seekMs(tenHours, 256), seekMs(tenHours, 2048));
    for (const auto &[interval, count] : {std::pair {1, 200}, {40, 25}, {256, 4}})
        std::printf("paced at %d ms: %.2f ms a frame\n", interval, pacedMsPerFrame(hour, interval, count));
    std::printf("stop while paused: worker ended in %.1f ms\n", stopWhilePausedMs(hour));
    return 0;
}
