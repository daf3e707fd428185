#pragma once
// Replay of a flight log: a worker reads the file line by line and hands
// each recorded frame on as the receiver would, paced by the operator's
// interval, pausing, seeking and stopping on the words it shares with the
// interface thread.

#include "LogReader.h"
#include "wire/Frame.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// The words the interface thread and the worker share, each read afresh
// where it matters.
struct ReplayControl {
    static constexpr int INITIAL_INTERVAL_MS = 40;
    static constexpr int PAUSE_SLICE_MS = 100;
    static constexpr int SLICES = 4;
    // The longest single sleep of a slice: a pick or a stop is looked at
    // this often however slow the replay runs.
    static constexpr int WAKE_MS = 50;

    explicit ReplayControl(std::atomic<bool> &stopped) : stopped(stopped) {}
    std::atomic<bool> &stopped; // set while no replay runs
    std::atomic<bool> paused {false};
    std::atomic<int> intervalMs {INITIAL_INTERVAL_MS};
    std::atomic<int> seekPercent {0};
    std::atomic<int> positionPercent {0};
    // Set while the worker waits out a pause: no frame moves until it clears.
    std::atomic<bool> holding {false};
};

class ReplayWorker {
public:
    ReplayWorker(ReplayControl &control, std::unique_ptr<flightlog::LogReader> reader);

    // Each recorded frame; returns when it has been handled.
    std::function<void(wire::FrameBody &)> deliverFrame;
    // The position reached, in percent of the file, when it changes.
    std::function<void(int)> reportProgress;
    // Sleeps for a slice of the pacing.
    std::function<void(int ms)> sleep;
    // At the end of the file (not when stopped); returns when the operator
    // has seen it.
    std::function<void()> endOfFile;
    // Last of all, once the replay counts as stopped.
    std::function<void()> finished;

    // Plays the file to its end or until stopped, then closes it.
    void run();

    // The slices one recorded frame waits; the interval is read afresh for
    // each. A stop or a picked position ends them.
    void pace();

private:
    void lineEnded(const char *text, std::size_t count);

    ReplayControl &control_;
    std::unique_ptr<flightlog::LogReader> reader_;
    wire::FrameBody frame_ {};
    int reported_ = -1;
};

// The station's one replay: starts a worker thread on a file and takes it
// back when it has ended.
class Replay {
public:
    explicit Replay(std::atomic<bool> &stopped) : control_(stopped) {}
    ~Replay();

    ReplayControl &control() { return control_; }
    bool running() const { return !control_.stopped; }

    // Called while this thread waits for the worker to end, to handle what
    // the worker may be waiting on from it (a frame it sent).
    void setPump(std::function<void()> pump) { pump_ = std::move(pump); }

    // Opens `path` and starts the worker (after the one before has ended);
    // false, and no worker, when the file cannot be opened. `setUp` gives
    // the worker its hooks.
    bool start(const std::string &path, const std::function<void(ReplayWorker &)> &setUp);
    // Stops a running worker and waits for it.
    void stop();

private:
    void waitForWorker();

    ReplayControl control_;
    std::function<void()> pump_;
    std::thread thread_;
    std::atomic<bool> workerDone_ {true};
};
