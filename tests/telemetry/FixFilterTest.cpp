// Fixes judged against the last one believed, on the vehicle clock: spikes
// set aside, a real move believed once the fixes after it agree with it.
#include "telemetry/FixFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Verdict = FixFilter::Verdict;

// A place north and east of 25 N 110 E, in metres.
struct Place {
    double latitude, longitude;
};
// Flat-earth offset: latitude moves by metresPerDegree per degree, longitude by that times cos
// 25°, about 100777 m, so at(0, 2) lies about 1.98e-5 degrees east of 110 E.
Place at(double north, double east)
{
    const double metresPerDegree = 111195.0;
    return {25.0 + north / metresPerDegree, 110.0 + east / (metresPerDegree * std::cos(25.0 * M_PI / 180.0))};
}

// Clock events leave expected at Taken, which the loop never checks for them.
struct Event {
    enum Kind { Clock, Fix } kind;
    double a, b, c; // h, m, s of the clock; north, east (m) and speed (m/s) of a fix
    Verdict expected = Verdict::Taken;
};
Event clock(int h, int m, int s) { return {Event::Clock, double(h), double(m), double(s)}; }
// Takes expected before speed, unlike the field order, so rows can give a verdict and leave the
// speed at 22 m/s.
Event fix(double north, double east, Verdict expected = Verdict::Taken, double speed = 22.0)
{
    return {Event::Fix, north, east, speed, expected};
}

TEST(FixFilter, JudgesEachFixByWhereTheAircraftCouldBe)
{
    // Short names keep each case on one or two lines; an unmarked fix expects Taken.
    const Verdict H = Verdict::Held, C = Verdict::Confirmed;
    const struct {
        const char *name;
        std::vector<Event> events;
        // The count filter.rejected() must give once every event of the case is played.
        int rejected;
    } cases[] = {
        {"the first fix waits for one that agrees", {clock(10, 0, 0), fix(0, 0, H), fix(0, 2, C), fix(0, 4)}, 0},
        {"a damaged first fix is never believed",
         {clock(10, 0, 0), fix(300e3, 0, H), fix(0, 0, H), fix(0, 2, C), fix(0, 4)},
         0},
        {"a spike in cruise is set aside",
         {clock(10, 0, 0), fix(0, 0, H), fix(0, 2, C), fix(0, 4), fix(-412e3, 95e3, H), fix(0, 6), fix(0, 8)},
         1},
        {"spikes that disagree with each other stay set aside",
         {clock(10, 0, 0), fix(0, 0, H), fix(0, 2, C), fix(500e3, 0, H), fix(0, 700e3, H), fix(-90e3, 0, H), fix(0, 4)},
         3},
        {"a small jitter is no spike", {clock(10, 0, 0), fix(0, 0, H), fix(0, 2, C), fix(60, 2), fix(0, 6)}, 0},
        {"as far as the clock's whole seconds allow, and no further",
         {clock(10, 0, 0), fix(0, 0, H), fix(0, 2, C), fix(0, 200), fix(0, 400), fix(0, 800, H)},
         1},
        {"after a minute's silence the aircraft is far on, by fixes before the clock agrees",
         {clock(10, 0, 0), fix(0, 0, H), fix(0, 2, C), clock(10, 1, 0), fix(0, 1300, H), fix(0, 1302, H),
          fix(0, 1304, C), clock(10, 1, 0), fix(0, 1306)},
         0},
        {"a move the clock cannot explain is believed after three fixes",
         {clock(10, 0, 0), fix(0, 0, H), fix(0, 2, C), fix(50e3, 0, H), fix(50e3, 2, H), fix(50e3, 4, C), fix(50e3, 6)},
         0},
        {"a damaged clock far ahead lets no spike through",
         {clock(10, 0, 0), fix(0, 0, H), fix(0, 2, C), clock(13, 0, 0), fix(0, 300e3, H), clock(10, 0, 1), fix(0, 24)},
         1},
        {"a clock that really jumps is believed at its second reading",
         {clock(10, 0, 0), fix(0, 0, H), fix(0, 2, C), clock(10, 1, 0), clock(10, 1, 0), fix(0, 1300)},
         0},
        {"midnight", {clock(23, 59, 59), fix(0, 0, H), fix(0, 2, C), clock(0, 0, 2), fix(0, 300)}, 0},
        {"without a clock the next fix is judged as if no time passed",
         {fix(0, 0, H), fix(0, 2, C), fix(0, 80), fix(0, 2000, H)},
         1},
        {"a damaged speed is taken no faster than the limit",
         {clock(10, 0, 0), fix(0, 0, H), fix(0, 2, C, 6553.5), fix(0, 600, H)},
         1},
    };
    // A new FixFilter for each case, so no believed fix or clock carries from one case to the
    // next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FixFilter filter;
        // Counts fixes only, so the failure message names the fix, not the event: in the midnight
        // case fix 2 is the fifth event.
        int n = 0;
        for (const Event &e : c.events) {
            if (e.kind == Event::Clock) {
                // A clock reading returns no verdict and is not counted in n.
                filter.clockReading(int(e.a), int(e.b), int(e.c));
                continue;
            }
            const Place p = at(e.a, e.b);
            // For a fix, e.c is its speed in m/s.
            EXPECT_EQ(filter.judge(p.latitude, p.longitude, e.c), e.expected) << "fix " << n;
            ++n;
        }
        EXPECT_EQ(filter.rejected(), c.rejected);
    }
}

TEST(FixFilter, APhotoIsPlacedOnlyWhereTheAircraftCouldBe)
{
    FixFilter filter;
    const Place far = at(0, 400e3);
    EXPECT_TRUE(filter.plausiblePlace(far.latitude, far.longitude)); // nothing to judge it by yet
    filter.clockReading(9, 0, 0);
    // Two fixes 2 m apart give the filter a believed place: the first held, the second confirmed,
    // as in the first case.
    for (double east : {0.0, 2.0}) {
        const Place p = at(0, east);
        filter.judge(p.latitude, p.longitude, 22.0);
    }
    const Place near = at(5, 3);
    EXPECT_TRUE(filter.plausiblePlace(near.latitude, near.longitude));
    // The same place 400 km east, allowed before any fix, is now out of reach.
    EXPECT_FALSE(filter.plausiblePlace(far.latitude, far.longitude));
    // Both judged fixes were held and confirmed, not rejected, so the one count is the refused
    // photo place.
    EXPECT_EQ(filter.rejected(), 1);
}

} // namespace
