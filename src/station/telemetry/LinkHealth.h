#pragma once
// What the station itself knows of its link, beside what the aircraft
// reports of it: whether frames still arrive, how many a second, and how
// many of the frames begun arrived whole. The rates the aircraft sends
// freeze exactly when its frames stop, so they cannot tell a lost link.

struct LinkHealth {
    bool portOpen = false;
    // No valid frame for the stale time, or none yet: what the instruments
    // show is old.
    bool stale = true;
    float frameRate = 0; // valid frames a second over the last seconds
    // Per cent of frames begun that arrived whole over the last seconds; -1
    // when none began. A frame that passed its checks but reported a place
    // the aircraft cannot be did not arrive whole.
    int quality = -1;
    int rejected = 0; // such frames over the last seconds

    bool operator==(const LinkHealth &) const = default;
};
