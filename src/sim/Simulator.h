#pragma once
// The simulated aircraft: flies the model, sends the periodic telemetry on
// its schedule and listens for the station's frames.

#include "Autopilot.h"
#include "FlightModel.h"
#include "wire/FrameReceiver.h"
#include "PtyPort.h"
#include "TelemetryFrames.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

struct SimOptions {
    std::string portName = "COM1";
    std::string portsFolder = "ports";
    double speed = 1.0;      // simulated seconds per real second
    double duration = -1.0;  // simulated seconds to fly; < 0 flies until stopped
    double linger = 2.0;     // real seconds to stay connected after the flight
    bool waitUplink = false; // start flying when the station first speaks
    int baud = 115200;       // the radio's line rate; 0 sends without pacing
    // Writes the stream in random pieces of 1 to 48 bytes, each when the line
    // would have carried it, as a radio's serial adapter hands bytes over:
    // frames arrive cut at any byte.
    bool chunky = false;
    unsigned seed = 1;
    bool verbose = false;
    // Faults of the radio and the autopilot.
    bool silent = false;  // answer no command
    int dropAcks = 0;     // leave the next k acknowledgements unsent
    double corrupt = 0.0; // share of sent bytes with a bit flipped
};

struct SimCounters {
    std::uint64_t sent[4] = {}; // 0xF1 .. 0xF4
    std::uint64_t dropped = 0;  // frames the terminal had no room for
    std::uint64_t uplinkFrames = 0;
    std::uint64_t replies = 0; // acknowledgements and read-backs sent
    std::uint64_t corruptedBytes = 0;
};

class Simulator : private wire::FrameSink {
public:
    // Telemetry runs on slots of 25 ms of simulated time: navigation, status
    // (every fifth round), attitude, photo, in turn.
    static constexpr double SLOT = 0.025;

    Simulator(const SimOptions &options, std::FILE *out);
    bool open(std::string &error);
    // Says which terminal the port's link names: the station may connect.
    void announce();
    // Flies until the duration is over or `stop` is set. Returns 0.
    int run(const std::atomic<bool> &stop);
    // Flies the duration (an hour when none is set) at once, without a
    // port, and writes every periodic frame to `path` as the station
    // records it. Returns 0, or 1 when the file cannot be written.
    int writeLog(const std::string &path);

    const SimCounters &counters() const { return counters_; }
    const std::string &linkPath() const { return port_.linkPath(); }
    std::string notePath() const { return port_.notePath(); }
    FlightModel &model() { return model_; }
    Autopilot &autopilot() { return autopilot_; }

private:
    void deliver(wire::FrameBody &body) override;
    void pollUplink(int timeoutMs);
    // Steps the model one slot; true with the frame the slot sends, if any.
    bool slotFrame(long slot, FrameData &frame);
    void emitSlot(long slot);
    void send(const FrameData &frame);
    // Waits until the line has carried what went before, then books `bytes`.
    void waitForLine(std::size_t bytes);
    void printSummary();

    SimOptions options_;
    std::FILE *out_;
    PtyPort port_;
    FlightModel model_;
    Autopilot autopilot_ {model_};
    wire::FrameReceiver uplink_;
    std::mt19937 faults_;
    int acksToDrop_ = 0;
    SimCounters counters_;
    std::chrono::steady_clock::time_point lineFreeAt_ {};
};

} // namespace sim
