#pragma once
// The route file (*.wpt): plain text, one point a line, "%02d,%lf,%lf,%d"
// and CR LF: the number, latitude, longitude (six decimals) and altitude.
// Numbers 1..98 are waypoints (appended in file order whatever their
// number), 0 the return point, 99 the parachute point, 100 the aircraft,
// 101 and 102 the reported leg, 103 the click point.

#include <QByteArray>

#include <vector>

struct RoutePoint {
    int number = 0;
    double latitude = 0, longitude = 0;
    int altitude = 0;
};

struct RouteFileContent {
    std::vector<RoutePoint> points;
    // Lines that are not a route point: not four fields, a number outside
    // 0..103, a position that is not on the earth, or longer than a line
    // may be. Blank lines are not counted.
    int skipped = 0;
};

// The longest line a route file may hold, line feed excluded.
constexpr int ROUTE_LINE_MAX = 639;

RouteFileContent parseRouteFile(const QByteArray &bytes);
// One line of a route file, CR LF included.
QByteArray routeFileLine(const RoutePoint &point);
