#pragma once
// A survey of a dragged rectangle as a back-and-forth route of parallel
// lines: north-south lines stepping east (V) or east-west lines stepping
// south (H), each running past the rectangle by a buffer before the turn.
// The geometry is in degrees, with metres a degree measured on the
// rectangle itself.

#include <vector>

struct SurveyRequest {
    bool vertical = true;  // V: lines north-south; H: east-west
    double x1 = 0, y1 = 0; // first corner (longitude, latitude), where the drag began
    double x2 = 0, y2 = 0; // second corner
    int spacing = 200;     // metres between lines
    int buffer = 200;      // metres past the rectangle
    // The rectangle's width along the first corner's latitude and its
    // height along the first corner's longitude, in metres.
    double width = 0, height = 0;
    int waypoints = 0; // already in the route
};

struct SurveyPoint {
    double latitude = 0, longitude = 0;
};

struct SurveyPlan {
    enum Outcome { PLANNED, TOO_SMALL, ROUTE_FULL };
    Outcome outcome = PLANNED;
    // In flying order, the first corner first; never more than the route
    // has room for.
    std::vector<SurveyPoint> points;
};

constexpr int MAX_WAYPOINTS = 98;

SurveyPlan PlanSurvey(const SurveyRequest &request);
