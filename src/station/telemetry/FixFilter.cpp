#include "FixFilter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double DAY = 86400.0;
constexpr double EARTH_RADIUS = 6371000.0; // m

// Seconds from `from` on to `to`, over midnight when needed.
double secondsSince(double from, double to) { return std::fmod(to - from + DAY, DAY); }

} // namespace

void FixFilter::clockReading(int hour, int minute, int second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return;
    const double t = hour * 3600.0 + minute * 60.0 + second;
    // A damaged reading far ahead would widen the next allowance to let a
    // spike through: a jump of the clock waits for a second reading.
    if (!clockKnown_ || secondsSince(clock_, t) <= CLOCK_STEP ||
        (pendingClock_ >= 0 && secondsSince(pendingClock_, t) <= CLOCK_STEP)) {
        clock_ = t;
        clockKnown_ = true;
        pendingClock_ = -1;
    } else {
        pendingClock_ = t;
    }
}

double FixFilter::distance(double latitude1, double longitude1, double latitude2, double longitude2)
{
    const double rad = M_PI / 180.0;
    const double dLat = (latitude2 - latitude1) * rad;
    const double dLon = (longitude2 - longitude1) * rad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(latitude1 * rad) * std::cos(latitude2 * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * EARTH_RADIUS * std::asin(std::min(1.0, std::sqrt(a)));
}

double FixFilter::distance(const Fix &a, const Fix &b) const
{
    return distance(a.latitude, a.longitude, b.latitude, b.longitude);
}

double FixFilter::allowance(const Fix &from) const
{
    const double elapsed = clockKnown_ && from.clockKnown ? secondsSince(from.clock, clock_) : 0.0;
    const double speed = std::min(std::max(from.speed, 0.0), SPEED_LIMIT) * SPEED_FACTOR + SPEED_MARGIN;
    return speed * (elapsed + TIME_SLACK) + DISTANCE_MARGIN;
}

FixFilter::Verdict FixFilter::judge(double latitude, double longitude, double speed)
{
    const Fix fix {latitude, longitude, std::isfinite(speed) ? speed : 0.0, clock_, clockKnown_};
    if (haveReference_ && distance(reference_, fix) <= allowance(reference_)) {
        reference_ = fix;
        chainLength_ = 0; // what was held were spikes
        return Verdict::Taken;
    }
    if (chainLength_ > 0 && distance(chainEnd_, fix) > allowance(chainEnd_))
        chainLength_ = 0; // the held ones do not agree with this one either
    ++chainLength_;
    chainEnd_ = fix;
    const int needed = haveReference_ ? CONFIRMING_FIXES : 2;
    if (chainLength_ < needed) {
        rejected_ += haveReference_;
        return Verdict::Held;
    }
    if (haveReference_)
        rejected_ -= chainLength_ - 1; // the held ones were right after all
    haveReference_ = true;
    reference_ = fix;
    chainLength_ = 0;
    return Verdict::Confirmed;
}

bool FixFilter::plausiblePlace(double latitude, double longitude)
{
    if (!haveReference_)
        return true; // nothing to judge it by
    const Fix place {latitude, longitude, 0, clock_, clockKnown_};
    if (distance(reference_, place) <= allowance(reference_))
        return true;
    ++rejected_;
    return false;
}
