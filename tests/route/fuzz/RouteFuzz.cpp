// Fuzzing the route file reader: the input is the file. Every point it
// takes is a place on the earth with a number of the point table, no line
// counts twice, and a point written as the station writes it reads back as
// itself.
#include "route/RouteFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const RouteFileContent content = parseRouteFile(bytes);
    if (std::size_t(content.skipped) + content.points.size() > std::size_t(bytes.count('\n')) + 1)
        std::abort();
    for (const RoutePoint &p : content.points) {
        if (p.number < 0 || p.number > 103 || !(std::fabs(p.latitude) <= 90) || !(std::fabs(p.longitude) <= 180))
            std::abort();
        const RouteFileContent again = parseRouteFile(routeFileLine(p));
        if (again.points.size() != 1 || again.skipped != 0)
            std::abort();
        const RoutePoint &q = again.points[0];
        if (q.number != p.number || q.altitude != p.altitude || std::fabs(q.latitude - p.latitude) > 5e-7 ||
            std::fabs(q.longitude - p.longitude) > 5e-7)
            std::abort();
    }
    return 0;
}
