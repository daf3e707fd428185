#include "RouteFile.h"

#include <cmath>
#include <cstdio>

namespace {

// A line as "%d,%lf,%lf,%d" reads it, but whole: nothing may follow the
// altitude but blanks and the carriage return, and a position must be one.
bool parseLine(const QByteArray &line, RoutePoint &point)
{
    int used = 0;
    if (std::sscanf(line.constData(), "%d,%lf,%lf,%d%n", &point.number, &point.latitude, &point.longitude,
                    &point.altitude, &used) != 4)
        return false;
    for (int i = used; i < line.size(); ++i)
        if (line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            return false;
    return point.number >= 0 && point.number <= 103 && std::isfinite(point.latitude) &&
           std::isfinite(point.longitude) && std::fabs(point.latitude) <= 90.0 && std::fabs(point.longitude) <= 180.0;
}

} // namespace

RouteFileContent parseRouteFile(const QByteArray &bytes)
{
    RouteFileContent content;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size(); // a last line without its line feed still counts
        const QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        if (line.trimmed().isEmpty())
            continue;
        RoutePoint point;
        if (line.size() > ROUTE_LINE_MAX || line.contains('\0') || !parseLine(line, point))
            ++content.skipped;
        else
            content.points.push_back(point);
    }
    return content;
}

QByteArray routeFileLine(const RoutePoint &point)
{
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%02d,%lf,%lf,%d\r\n", point.number, point.latitude,
                                point.longitude, point.altitude);
    return QByteArray(line, n);
}
