/*
 * Solves GeographicLib's inverse problem on WGS84, which takes latitude before longitude, unlike
 * this interface.
 */
#include "Geodesy.h"

#include <GeographicLib/Geodesic.hpp>

namespace geodesy {

double distance(double lon1, double lat1, double lon2, double lat2)
{
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, metres);
    return metres;
}

} // namespace geodesy
