// The station's own measure of its link, on a clock the test runs: stale
// after two silent seconds, the frame rate and the share of whole frames
// over the last seconds.
#include "telemetry/LinkMonitor.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = LinkMonitor::Clock;

struct Link {
    LinkMonitor monitor;
    Clock::time_point now {};
    wire::FrameReceiver::Counts counts;
    // `seconds` of a link delivering `perSecond` frames of which `bad` a
    // second fail their checks, ticking every 25 ms.
    void fly(double seconds, int perSecond, int bad = 0, bool open = true)
    {
        const int ticks = int(seconds * 40);
        for (int t = 0; t < ticks; ++t) {
            now += 25ms;
            // Frames arrive spread over the second.
            const int due = (t % 40 + 1) * perSecond / 40 - (t % 40) * perSecond / 40;
            for (int i = 0; i < due; ++i) {
                monitor.frameArrived(now);
                ++counts.begun;
                ++counts.delivered;
            }
            counts.begun += (t % 40 + 1) * bad / 40 - (t % 40) * bad / 40;
            monitor.update(now, counts, open);
        }
    }
};

TEST(LinkMonitor, StaleBeforeTheFirstFrameAndAfterTwoSilentSeconds)
{
    Link run;
    EXPECT_TRUE(run.monitor.update(run.now, run.counts, true).stale);
    run.fly(3, 22);
    EXPECT_FALSE(run.monitor.health().stale);
    EXPECT_EQ(run.monitor.health().frameRate, 22);
    EXPECT_EQ(run.monitor.health().quality, 100);

    run.fly(1.9, 0); // silent, but not yet two seconds
    EXPECT_FALSE(run.monitor.health().stale);
    run.fly(0.2, 0);
    EXPECT_TRUE(run.monitor.health().stale);
    EXPECT_EQ(run.monitor.health().frameRate, 0); // not the last figure, frozen
    EXPECT_TRUE(run.monitor.health().portOpen);

    run.fly(1, 20); // frames again
    EXPECT_FALSE(run.monitor.health().stale);
}

TEST(LinkMonitor, QualityIsTheShareOfFramesBegunThatArrived)
{
    Link run;
    run.fly(6, 18, 2); // 2 of every 20 frames begun fail
    EXPECT_EQ(run.monitor.health().quality, 90);
    EXPECT_EQ(run.monitor.health().frameRate, 18);
    run.fly(6, 20); // the window forgets the bad seconds
    EXPECT_EQ(run.monitor.health().quality, 100);
    // Nothing begun at all: no figure, rather than a made-up one.
    run.fly(6, 0, 0, false);
    EXPECT_EQ(run.monitor.health().quality, -1);
    EXPECT_FALSE(run.monitor.health().portOpen);
    // A new link's receiver counts from zero again.
    run.counts = {};
    run.fly(3, 10);
    EXPECT_EQ(run.monitor.health().quality, 100);
}

} // namespace
