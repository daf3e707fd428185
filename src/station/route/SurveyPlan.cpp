#include "SurveyPlan.h"

#include <cmath>

SurveyPlan PlanSurvey(const SurveyRequest &r)
{
    SurveyPlan plan;
    const double S = r.spacing, B = r.buffer;
    if (r.width < S || r.height < S) {
        plan.outcome = SurveyPlan::TOO_SMALL;
        return plan;
    }
    const double u = r.height / std::fabs(r.y2 - r.y1); // metres a degree of latitude
    const double v = r.width / std::fabs(r.x2 - r.x1);  // metres a degree of longitude

    // The line-advance weights, the far end's reference, the extent, the
    // step and the overshoot, by direction.
    const double C = r.vertical ? 1 : 0, D = r.vertical ? 0 : 1;
    const double R = r.vertical ? r.y2 : r.y1, A = r.vertical ? r.x1 : r.x2;
    const double extent = r.vertical ? r.x2 - r.x1 : r.y1 - r.y2;
    const double w = r.vertical ? S / v : S / u;
    const double E = r.vertical ? B / u : B / v;
    const double F = D * E, G = C * E;
    auto far = [&](int j) { return SurveyPoint {R - D * w * j - G, A + C * w * j + F}; };
    auto near = [&](int j) { return SurveyPoint {r.y1 - D * w * j + G, r.x1 + C * w * j - F}; };

    if (r.waypoints > MAX_WAYPOINTS - 1) {
        plan.outcome = SurveyPlan::ROUTE_FULL;
        return plan;
    }
    plan.points.push_back({r.y1, r.x1}); // the first corner is the first waypoint
    // n is the number the next point would take; the run stops at 98.
    int n = r.waypoints + 2;
    for (int j = 0; n < MAX_WAYPOINTS + 1; j += 2) {
        if (!(w * (j - 0.5) <= extent))
            break;
        plan.points.push_back(far(j));
        if (w * (j + 0.5) > extent || ++n > MAX_WAYPOINTS)
            break;
        plan.points.push_back(far(j + 1));
        if (++n > MAX_WAYPOINTS)
            break;
        plan.points.push_back(near(j + 1));
        if (w * (j + 1.5) > extent || ++n > MAX_WAYPOINTS)
            break;
        plan.points.push_back(near(j + 2));
        ++n;
    }
    return plan;
}
