// The route's pure parts: the waypoint wire form both ways, the route file's
// lines, and the survey plan's figures.
#include "route/RouteFile.h"
#include "route/SurveyPlan.h"
#include "route/WaypointCodec.h"

#include <QString>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(WaypointCodec, WireFormBothWays)
{
    const WaypointBytes w = EncodeWaypoint(7, 110.5, -0.5, 5000);
    EXPECT_EQ(w[0], 7);
    EXPECT_EQ((w[1] << 8) | w[2], 0x801E); // 30 minutes with the south bit
    EXPECT_EQ((w[3] << 8) | w[4], 0);
    EXPECT_EQ((w[5] << 8) | w[6], 6630);
    EXPECT_EQ((w[9] << 8) | w[10], 50000);
    EXPECT_DOUBLE_EQ(DecodeCoordinate(&w[1]), -0.5);
    EXPECT_DOUBLE_EQ(DecodeCoordinate(&w[5]), 110.5);
    EXPECT_EQ(DecodeAltitude(&w[9]), 5000);
    // Typed positions come back as typed: 24.99 degrees is 1499.4 minutes,
    // which a truncating code would send as 1499.3999.
    for (double typed : {24.99, 110.03, -33.87, 0.0001, 179.9999}) {
        const WaypointBytes t = EncodeWaypoint(1, typed, typed / 2, 0);
        EXPECT_EQ(QString::asprintf("%f", DecodeCoordinate(&t[5])), QString::asprintf("%f", typed)) << typed;
        EXPECT_NEAR(DecodeCoordinate(&t[1]), typed / 2, 1e-6) << typed;
    }
    // Every altitude of the code's range comes back as it went, and the
    // ends are held at the code's limits.
    for (int a : {-553, -1, 0, 1, 4999, 5000, 14999}) {
        const unsigned code = AltitudeCode(a);
        const std::uint8_t bytes[2] = {std::uint8_t(code >> 8), std::uint8_t(code)};
        EXPECT_EQ(DecodeAltitude(bytes), a) << a;
    }
    EXPECT_EQ(AltitudeCode(-554), 0xFFFFu);
    EXPECT_EQ(AltitudeCode(20000), 59999u);
}

TEST(RouteFile, LinesAndTheirSkips)
{
    const QByteArray file = "01,25.123456,110.654321,200\r\n"
                            "00,25.5,110.5,0\r\n" // the return point
                            "07,24.0,109.0,-20\n" // no carriage return
                            "\r\n"                // blank: neither a point nor counted
                            "99,25.0,110.0,0\r\n"
                            "104,25.0,110.0,0\r\n" // not a slot
                            "-1,25.0,110.0,0\r\n"
                            "05,25.0,110.0\r\n"      // three fields
                            "05,25.0,110.0,200x\r\n" // something after the altitude
                            "05,95.0,110.0,200\r\n"  // not on the earth
                            "05,nan,110.0,200\r\n"
                            "4294967297,25.0,110.0,0\r\n"   // a number past an int, not the 1 it wraps to
                            "05,25.0,110.0,99999999999\r\n" // an altitude past an int
                            "03,25.0,110.0,300";            // the last line, without its line feed
    const RouteFileContent content = parseRouteFile(file + "\r\n" + QByteArray(700, '1') + "\n");
    std::vector<int> numbers;
    for (const RoutePoint &p : content.points)
        numbers.push_back(p.number);
    EXPECT_EQ(numbers, (std::vector<int> {1, 0, 7, 99, 3}));
    EXPECT_EQ(content.skipped, 9); // eight bad lines and one too long
    EXPECT_DOUBLE_EQ(content.points[0].latitude, 25.123456);
    EXPECT_DOUBLE_EQ(content.points[0].longitude, 110.654321);
    EXPECT_EQ(content.points[2].altitude, -20);

    EXPECT_EQ(routeFileLine({3, 25.123456, 110.654321, 200}), "03,25.123456,110.654321,200\r\n");
    EXPECT_EQ(routeFileLine({12, -0.5, -179.25, -3}), "12,-0.500000,-179.250000,-3\r\n");
    // What is written reads back the same.
    const RoutePoint p {42, 12.345678, -98.765432, 1234};
    const RouteFileContent back = parseRouteFile(routeFileLine(p));
    ASSERT_EQ(back.points.size(), 1u);
    EXPECT_EQ(back.points[0].number, 42);
    EXPECT_DOUBLE_EQ(back.points[0].latitude, p.latitude);
    EXPECT_DOUBLE_EQ(back.points[0].longitude, p.longitude);
}

// A rectangle dragged from its north-west corner, measured at exactly
// 100 km a degree both ways, so that one spacing is 0.001 degrees per
// 100 m.
SurveyRequest request(bool vertical, double extentInSteps, int existing = 0)
{
    SurveyRequest r;
    r.vertical = vertical;
    r.spacing = 100;
    r.buffer = 50;
    r.x1 = 110.0;
    r.y1 = 25.0;
    const double step = 0.001;
    r.x2 = vertical ? 110.0 + extentInSteps * step : 110.01;
    r.y2 = vertical ? 24.99 : 25.0 - extentInSteps * step;
    r.width = std::fabs(r.x2 - r.x1) * 100000.0;
    r.height = std::fabs(r.y2 - r.y1) * 100000.0;
    r.waypoints = existing;
    return r;
}

TEST(Survey, LinesAndTurnsAsFlown)
{
    // 2.2 steps: lines 0, 1 and 2; line 3 lies more than half a step out.
    SurveyPlan v = PlanSurvey(request(true, 2.2));
    ASSERT_EQ(v.outcome, SurveyPlan::PLANNED);
    ASSERT_EQ(v.points.size(), 6u); // corner, far 0, far 1, near 1, near 2, far 2
    const double w = 0.001, E = 0.0005;
    // The overshoot lies outside the rectangle at both ends.
    // clang-format off
    const double expected[6][2] = {{25.0, 110.0},        {24.99 - E, 110.0},   {24.99 - E, 110.0 + w},
                                   {25.0 + E, 110.0 + w}, {25.0 + E, 110.0 + 2 * w}, {24.99 - E, 110.0 + 2 * w}};
    // clang-format on
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(v.points[std::size_t(i)].latitude, expected[i][0], 1e-9) << i;
        EXPECT_NEAR(v.points[std::size_t(i)].longitude, expected[i][1], 1e-9) << i;
    }
    // 2.5 steps exactly (numbers a binary fraction holds): line 3 is in (far
    // 3, then near 3).
    SurveyRequest exact = request(true, 2.5);
    exact.x1 = 0;
    exact.x2 = 2.5;
    exact.width = 250; // a step of one degree
    EXPECT_EQ(PlanSurvey(exact).points.size(), 8u);
    // East-west lines step south and run past both sides.
    const SurveyPlan h = PlanSurvey(request(false, 2.2));
    ASSERT_EQ(h.points.size(), 6u);
    EXPECT_NEAR(h.points[1].longitude, 110.01 + E, 1e-9);
    EXPECT_NEAR(h.points[3].longitude, 110.0 - E, 1e-9);
    EXPECT_NEAR(h.points[3].latitude, 25.0 - w, 1e-9);
    // A width of one spacing: the corner, far 0, far 1 and near 1.
    EXPECT_EQ(PlanSurvey(request(true, 1.0)).points.size(), 4u);
}

TEST(Survey, LimitsOfTheRoute)
{
    struct Case {
        const char *name;
        SurveyRequest r;
        SurveyPlan::Outcome outcome;
        std::size_t points;
    } cases[] = {
        {"narrower than a spacing", request(true, 0.9), SurveyPlan::TOO_SMALL, 0},
        {"90 waypoints present: at most 8 more", request(true, 40, 90), SurveyPlan::PLANNED, 8},
        {"97 present: only the corner", request(true, 40, 97), SurveyPlan::PLANNED, 1},
        {"98 present: nothing", request(true, 40, 98), SurveyPlan::ROUTE_FULL, 0},
        {"an empty route fills to 98", request(true, 400), SurveyPlan::PLANNED, 98},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SurveyPlan plan = PlanSurvey(c.r);
        EXPECT_EQ(plan.outcome, c.outcome);
        EXPECT_EQ(plan.points.size(), c.points);
    }
    // Dragged the other way round, the extent is negative: beyond half a
    // step the corner alone; within it the lines fall on the other side.
    SurveyRequest back = request(true, 2.2);
    std::swap(back.x1, back.x2);
    EXPECT_EQ(PlanSurvey(back).points.size(), 1u);
}

} // namespace
