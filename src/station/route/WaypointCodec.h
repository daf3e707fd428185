#pragma once
// The 11-byte wire form of a waypoint as the station sends it: the index,
// latitude and longitude as whole arc-minutes (bit 15 set for south or
// west) and ten-thousandths of a minute, both truncated, then the altitude
// code. All words big-endian.

#include <array>
#include <cstdint>

using WaypointBytes = std::array<std::uint8_t, 11>;

WaypointBytes EncodeWaypoint(int index, double longitude, double latitude, int altitude);
// The altitude code of whole metres: -553..-1 as 60000 + tenths below zero,
// 0..4999 as tenths, 5000..14999 as metres + 45000; 59999 above, 0xFFFF below.
unsigned AltitudeCode(int altitude);

// What the aircraft sends back: a coordinate from its four bytes (whole
// minutes with the sign in bit 15, then ten-thousandths), and an altitude
// from its code, in whole metres.
double DecodeCoordinate(const std::uint8_t *bytes);
int DecodeAltitude(const std::uint8_t *bytes);
