/*
 * Turns frame arrivals and the receiver's running counts into the LinkHealth on screen.
 * frameArrived only counts and stamps the time. update judges staleness on every call, but at most
 * once a second it adds a sample to a ring of WINDOW_SECONDS + 1 slots. It takes the frame rate,
 * quality and rejects from the difference between the oldest and newest samples kept.
 */
#include "LinkMonitor.h"

#include <algorithm>
#include <cmath>

void LinkMonitor::frameArrived(Clock::time_point now)
{
    ++frames_;
    anyFrame_ = true;
    lastFrame_ = now;
}

const LinkHealth &LinkMonitor::update(Clock::time_point now, const wire::FrameReceiver::Counts &counts, bool portOpen,
                                      std::int64_t rejected)
{
    if (health_.portOpen && !portOpen)
        anyFrame_ = false; // closed or gone: what was last received is old now
    health_.portOpen = portOpen;
    health_.stale = !anyFrame_ || now - lastFrame_ > STALE_AFTER;
    if (health_.stale)
        health_.frameRate = 0;

    // The figures move once a second, over the window of samples kept, so
    // that they read steadily.
    if (newest_ >= 0 && now - samples_[std::size_t(newest_)].at < std::chrono::seconds(1))
        return health_;
    const int size = int(samples_.size());
    newest_ = (newest_ + 1) % size;
    samples_[std::size_t(newest_)] = {now, frames_, counts.begun, counts.delivered, rejected};
    sampleCount_ = std::min(sampleCount_ + 1, size);
    if (sampleCount_ < 2)
        return health_;
    // This is the oldest sample kept. With six slots, the newest at 2 and six samples, (2 + 6 - 6
    // + 1) % 6 = 3, the slot just after the newest.
    const Sample &from = samples_[std::size_t((newest_ + size - sampleCount_ + 1) % size)];
    const Sample &to = samples_[std::size_t(newest_)];
    const double seconds = std::chrono::duration<double>(to.at - from.at).count();
    const std::uint64_t setAside = std::uint64_t(std::max<std::int64_t>(to.rejected - from.rejected, 0));
    health_.rejected = int(std::min<std::uint64_t>(setAside, 1u << 30));
    const std::uint64_t frames = to.frames - from.frames;
    if (!health_.stale)
        health_.frameRate = float(std::round(double(frames - std::min(setAside, frames)) / seconds));
    // A receiver made anew (a new link) starts its counts again.
    if (to.begun < from.begun || to.delivered < from.delivered) {
        // Only the newest sample survives, so quality keeps its last value until a second sample
        // follows a second later.
        sampleCount_ = 1;
        return health_;
    }
    const std::uint64_t begun = to.begun - from.begun;
    std::uint64_t delivered = std::min(to.delivered - from.delivered, begun);
    // Frames set aside for an impossible place passed the receiver's checks, so they count as
    // begun but not as whole.
    delivered -= std::min(setAside, delivered);
    health_.quality = begun == 0 ? -1 : int(std::lround(100.0 * double(delivered) / double(begun)));
    return health_;
}
