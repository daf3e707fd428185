#pragma once
// Judges each position fix against the last one believed: a frame damaged
// so that it still passes its checksum of eight bits can put the aircraft
// hundreds of kilometres away. A fix is believed when the aircraft could
// have flown there since the last believed fix, at its speed then, over the
// time the vehicle clock says has passed, with margins for the clock's
// whole seconds and for a fix's own error. A fix that jumps further is set
// aside, unless the fixes after it agree with it: then the aircraft really
// is there (a first fix, a fix after a long silence, a relocation) and the
// fixes set aside are believed after all.

#include <cstdint>

class FixFilter {
public:
    // The aircraft's speed is taken this much faster, and faster again by
    // the margin, than it last reported; no faster than the limit.
    static constexpr double SPEED_FACTOR = 1.25;
    static constexpr double SPEED_MARGIN = 10.0; // m/s
    static constexpr double SPEED_LIMIT = 120.0; // m/s, beyond any small fixed wing
    // The clock counts whole seconds and arrives with the status frames, so
    // the time between two fixes is known to within this.
    static constexpr double TIME_SLACK = 3.0; // s
    // What a fix may wander without the aircraft moving.
    static constexpr double DISTANCE_MARGIN = 100.0; // m
    // Consecutive fixes in agreement that make a jump believed; the first
    // fix of all needs only one more.
    static constexpr int CONFIRMING_FIXES = 3;
    // A clock reading further than this from the last one waits for the
    // next to agree with it.
    static constexpr double CLOCK_STEP = 5.0; // s

    enum class Verdict {
        Taken,     // believed
        Held,      // set aside until the next fixes agree with it or not
        Confirmed, // believed, and so are the fixes held just before it
    };

    // The vehicle clock of a status frame.
    void clockReading(int hour, int minute, int second);
    // Judges a fix; `speed` is the ground speed it reports, in m/s.
    Verdict judge(double latitude, double longitude, double speed);
    // How many fixes are held now (the last judged included, when held).
    int held() const { return chainLength_; }
    // Whether a place the aircraft reports (where a photo was taken) lies
    // where it could be now; counted as rejected when not.
    bool plausiblePlace(double latitude, double longitude);
    // Fixes and places set aside and never believed.
    std::int64_t rejected() const { return rejected_; }

    // Metres between two places on the earth.
    static double distance(double latitude1, double longitude1, double latitude2, double longitude2);

private:
    struct Fix {
        double latitude = 0, longitude = 0, speed = 0;
        double clock = 0; // seconds of the day
        bool clockKnown = false;
    };
    double allowance(const Fix &from) const;
    double distance(const Fix &a, const Fix &b) const;

    bool haveReference_ = false;
    Fix reference_; // the last fix believed
    int chainLength_ = 0;
    Fix chainEnd_; // the last held fix
    double clock_ = 0;
    bool clockKnown_ = false;
    double pendingClock_ = -1;
    std::int64_t rejected_ = 0;
};
