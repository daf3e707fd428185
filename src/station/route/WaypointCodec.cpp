/*
 * Packs a waypoint into its eleven wire bytes, and reads coordinates and altitudes back. The
 * coordinate and altitude fields use the link's field codec.
 */
#include "WaypointCodec.h"

#include "wire/FieldCodec.h"

#include <cmath>

unsigned AltitudeCode(int a)
{
    if (a < -553)
        return 0xFFFF;
    // Worked codes: -5 gives 60050, 100 gives 1000, and 6000 gives 51000.
    if (a <= -1)
        return static_cast<unsigned>(60000 - 10 * a);
    if (a <= 4999)
        return static_cast<unsigned>(10 * a);
    if (a <= 14999)
        return static_cast<unsigned>(a + 45000);
    return 59999;
}

WaypointBytes EncodeWaypoint(int index, double longitude, double latitude, int altitude)
{
    WaypointBytes out {};
    out[0] = static_cast<std::uint8_t>(index);
    // Latitude goes first on the wire, even though the parameters take longitude first.
    wire::putCoord32(&out[1], latitude);
    wire::putCoord32(&out[5], longitude);
    const unsigned code = AltitudeCode(altitude);
    out[9] = static_cast<std::uint8_t>(code >> 8);
    out[10] = static_cast<std::uint8_t>(code);
    return out;
}

// The same codes as the link's coord32 and ext16 fields.
double DecodeCoordinate(const std::uint8_t *bytes) { return wire::getCoord32(bytes); }

int DecodeAltitude(const std::uint8_t *bytes) { return static_cast<int>(std::trunc(wire::getExt16(bytes))); }
