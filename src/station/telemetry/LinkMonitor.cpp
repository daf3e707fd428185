#include "LinkMonitor.h"

#include <algorithm>
#include <cmath>

void LinkMonitor::frameArrived(Clock::time_point now)
{
    ++frames_;
    anyFrame_ = true;
    lastFrame_ = now;
}

const LinkHealth &LinkMonitor::update(Clock::time_point now, const wire::FrameReceiver::Counts &counts,
                                      bool portOpen)
{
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
    samples_[std::size_t(newest_)] = {now, frames_, counts.begun, counts.delivered};
    sampleCount_ = std::min(sampleCount_ + 1, size);
    if (sampleCount_ < 2)
        return health_;
    const Sample &from = samples_[std::size_t((newest_ + size - sampleCount_ + 1) % size)];
    const Sample &to = samples_[std::size_t(newest_)];
    const double seconds = std::chrono::duration<double>(to.at - from.at).count();
    if (!health_.stale)
        health_.frameRate = float(std::round(double(to.frames - from.frames) / seconds));
    // A receiver made anew (a new link) starts its counts again.
    if (to.begun < from.begun || to.delivered < from.delivered) {
        sampleCount_ = 1;
        return health_;
    }
    const std::uint64_t begun = to.begun - from.begun;
    const std::uint64_t delivered = std::min(to.delivered - from.delivered, begun);
    health_.quality = begun == 0 ? -1 : int(std::lround(100.0 * double(delivered) / double(begun)));
    return health_;
}
