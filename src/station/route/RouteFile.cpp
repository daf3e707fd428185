#include "RouteFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A whole number as "%d" reads it; false when there is none or it does
// not fit (which "%d" would take as some other number).
bool readWhole(const char *&at, int &value)
{
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(at, &end, 10);
    if (end == at || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    at = end;
    return true;
}

bool readReal(const char *&at, double &value)
{
    char *end = nullptr;
    value = std::strtod(at, &end);
    if (end == at)
        return false;
    at = end;
    return true;
}

bool comma(const char *&at)
{
    if (*at != ',')
        return false;
    ++at;
    return true;
}

// A line as "%d,%lf,%lf,%d" reads it, but whole: nothing may follow the
// altitude but blanks and the carriage return, and a position must be one.
bool parseLine(const QByteArray &line, RoutePoint &point)
{
    const char *at = line.constData();
    if (!readWhole(at, point.number) || !comma(at) || !readReal(at, point.latitude) || !comma(at) ||
        !readReal(at, point.longitude) || !comma(at) || !readWhole(at, point.altitude))
        return false;
    for (; at < line.constData() + line.size(); ++at)
        if (*at != ' ' && *at != '\t' && *at != '\r')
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
    const int n = std::snprintf(line, sizeof line, "%02d,%lf,%lf,%d\r\n", point.number, point.latitude, point.longitude,
                                point.altitude);
    return QByteArray(line, n);
}
