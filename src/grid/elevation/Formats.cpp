// The three handler modules: which reader each uses and how each names itself.
#include "ElevationSource.h"

#if defined(HANDLER_HESQUIN)
// Exactly one HANDLER_ macro picks which of the three formats this build describes; a build that
// defines none stops with an error.
const ElevationFormat &elevationFormat()
{
    // This is a function-local static, built on the first call and shared by every later one;
    // larvesh and ospreth both list the extension dem.
    static const ElevationFormat format {"hesquin", "DTED Grid", {"dt0", "dt1", "dt2"}, makeDtedSource};
    return format;
}
#elif defined(HANDLER_LARVESH)
const ElevationFormat &elevationFormat()
{
    static const ElevationFormat format {"larvesh", "USGS DEM Grid", {"dem"}, makeUsgsDemSource};
    return format;
}
#elif defined(HANDLER_OSPRETH)
const ElevationFormat &elevationFormat()
{
    static const ElevationFormat format {"ospreth", "GTOPO30 Grid", {"dem", "bil"}, makeGtopo30Source};
    return format;
}
#else
#error "which handler is this?"
#endif
