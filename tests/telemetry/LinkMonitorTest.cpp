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
    std::int64_t setAside = 0; // the decoder's count of frames reporting impossible places
    // `seconds` of a link delivering `perSecond` frames of which `bad` a
    // second fail their checks and `damaged` pass them but are set aside,
    // ticking every 25 ms.
    void fly(double seconds, int perSecond, int bad = 0, bool open = true, int damaged = 0)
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
            setAside += (t % 40 + 1) * damaged / 40 - (t % 40) * damaged / 40;
            monitor.update(now, counts, open, setAside);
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

TEST(LinkMonitor, FramesWithImpossiblePlacesDidNotArriveWhole)
{
    Link run;
    run.fly(6, 20, 0, true, 2); // 2 of the 20 passed their checks, damaged all the same
    EXPECT_EQ(run.monitor.health().quality, 90);
    EXPECT_EQ(run.monitor.health().frameRate, 18);
    EXPECT_EQ(run.monitor.health().rejected, 10); // over the five seconds of the window
    run.fly(6, 20);
    EXPECT_EQ(run.monitor.health().quality, 100);
    EXPECT_EQ(run.monitor.health().rejected, 0);
}

TEST(LinkMonitor, AClosedPortIsNoLinkAtOnce)
{
    Link run;
    run.fly(3, 22);
    ASSERT_FALSE(run.monitor.health().stale);
    run.now += 25ms; // the next tick after Disconnect, or after the device went away
    const LinkHealth &closed = run.monitor.update(run.now, run.counts, false);
    EXPECT_TRUE(closed.stale);
    EXPECT_FALSE(closed.portOpen);
    EXPECT_EQ(closed.frameRate, 0);
    // A replay feeds frames with the port closed: they are what is shown.
    run.fly(1, 20, 0, false);
    EXPECT_FALSE(run.monitor.health().stale);
    run.fly(2.1, 0, 0, false);
    EXPECT_TRUE(run.monitor.health().stale);
}

} // namespace
