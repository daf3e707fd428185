#pragma once
// Distances on the WGS84 ellipsoid.

namespace geodesy {

// The geodesic distance in metres between two (longitude, latitude) points.
double distance(double lon1, double lat1, double lon2, double lat2);

} // namespace geodesy
