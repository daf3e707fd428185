#pragma once
// Measures the link from the station's side: the time since the last valid
// frame, the frame rate and the share of frames that arrived whole, over a
// window of the last few seconds. Fed with the time by its caller, so that
// a test can run its clock.

#include "wire/FrameReceiver.h"
#include "LinkHealth.h"

#include <array>
#include <chrono>
#include <cstdint>

class LinkMonitor {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration STALE_AFTER = std::chrono::seconds(2);
    static constexpr int WINDOW_SECONDS = 5;

    // A valid frame reached the decoder (live or replayed).
    void frameArrived(Clock::time_point now);
    // Brings the figures up to `now`; `counts` are the receiver's,
    // `portOpen` whether the port is open, and `rejected` how many frames
    // the decoder has set aside so far for reporting an impossible place.
    // A port that closes makes the link stale at once: there is nothing to
    // wait for. Cheap enough for every tick.
    const LinkHealth &update(Clock::time_point now, const wire::FrameReceiver::Counts &counts, bool portOpen,
                             std::int64_t rejected = 0);
    const LinkHealth &health() const { return health_; }

private:
    struct Sample {
        Clock::time_point at;
        std::uint64_t frames = 0, begun = 0, delivered = 0;
        std::int64_t rejected = 0;
    };

    std::uint64_t frames_ = 0;
    bool anyFrame_ = false;
    Clock::time_point lastFrame_ {};
    // One sample a second; the oldest is WINDOW_SECONDS back.
    std::array<Sample, WINDOW_SECONDS + 1> samples_ {};
    int sampleCount_ = 0;
    int newest_ = -1;
    LinkHealth health_;
};
