/*
 * Describes the five tool-panel pages as tables of controls and gathers them into one vector,
 * built on first use. Each entry gives a kind, an identifier, a place and size in dialog units, an
 * English caption and a hidden flag. Where a page repeats one layout, a small lambda or a row
 * struct with a loop fills in the shared columns and sizes. Entries keep the order in which they
 * are listed, and the pages come out in tab order. Nothing here creates widgets.
 */
#include "PageTemplates.h"

#include "controls/ControlIds.h"

namespace {

using C = ControlTemplate;

// Control page (171 x 314 units): three groups, buttons 45 x 15 in columns
// at x 7, 63 and 119.
// clang-format off
PageTemplate controlPage()
{
    // Column 0, 1 or 2 picks x 7, 63 or 119, and every button made here is 45 by 15 units. Column
    // 0 ends at 52, which leaves an 11-unit gap before the next column.
    auto button = [](int id, int column, int y, const char *caption) {
        static const int xs[3] = {7, 63, 119};
        return C {C::BUTTON, id, xs[column], y, 45, 15, caption};
    };
    // The second value is the page picture and the third the tab caption. Each group entry is
    // listed before the controls that lie inside its rectangle. The data has no nesting: for
    // example, Connect at y 18 lies in ConnectGroup only because the group spans y 7 to 85.
    return {PAGE_CONTROL, 158, "Control", {
        {C::GROUP, ControlPage::ConnectGroup, 4, 7, 164, 78, "Connect"},
        button(ControlPage::Connect, 0, 18, "Connect"),
        {C::COMBO, ControlPage::PortList, 63, 18, 45, 80, ""},
        {C::COMBO, ControlPage::BaudList, 119, 18, 45, 60, ""},
        button(ControlPage::Replay, 0, 42, "Replay"),
        button(ControlPage::Pause, 1, 42, "Pause"),
        {C::COMBO, ControlPage::ReplaySpeedList, 119, 42, 45, 120, ""},
        button(ControlPage::Disconnect, 0, 65, "Disconnect"),
        {C::PROGRESS, ControlPage::ReplayProgress, 64, 65, 100, 14, ""},
        {C::SLIDER, ControlPage::ReplaySlider, 39, 83, 100, 15, "", true},
        {C::GROUP, ControlPage::ControlGroup, 4, 94, 164, 78, "Control"},
        button(ControlPage::ShowError, 0, 106, "Show Error"),
        button(ControlPage::AutoReturn, 1, 106, "NA Retrun"),
        button(ControlPage::RouteLoop, 2, 106, "Not Loop"),
        button(ControlPage::RcSource, 0, 130, "RC"),
        button(ControlPage::AutoPhoto, 1, 130, "NA Photo"),
        button(ControlPage::TakePhoto, 2, 130, "Take Photo"),
        button(ControlPage::PhotoTrigger, 0, 153, "Timing-PG"),
        button(ControlPage::RcEnable, 1, 153, "RC Disable"),
        button(ControlPage::ClearTrack, 2, 153, "Clear Track"),
        {C::GROUP, ControlPage::ModeGroup, 4, 180, 164, 101, "Mode"},
        button(ControlPage::ModeRc, 0, 190, "RC"),
        button(ControlPage::ModeRpv, 1, 190, "RPV"),
        button(ControlPage::ModeNav, 2, 190, "NAV"),
        button(ControlPage::PathNav, 0, 214, "Path NAV"),
        button(ControlPage::ClickPoint, 1, 214, "ClickPoint"),
        button(ControlPage::SetClickPoint, 2, 214, "Set ClickP"),
        button(ControlPage::ReturnHome, 0, 238, "RTH"),
        button(ControlPage::Circle, 1, 238, "Circle"),
        button(ControlPage::CancelMode, 2, 238, "Cancel"),
        button(ControlPage::AutoTakeoff, 0, 262, "A Takeoff"),
        button(ControlPage::AutoLand, 1, 262, "A Land"),
        {C::BUTTON, ControlPage::AutoLandHidden, 7, 292, 45, 15, "A Land", true},
    }};
}

// Tools page: the map tools in a group, two columns.
PageTemplate toolsPage()
{
    // Column 0 gives x 17 and any other value gives x 90. Row r gives y 20 + 24r, so row 5 sits at
    // 140 and ends at 157, inside the group's bottom edge at 167.
    auto button = [](int id, int column, int row, const char *caption, bool hidden = false) {
        return C {C::BUTTON, id, column ? 90 : 17, 20 + row * 24, 64, 17, caption, hidden};
    };
    // The hidden flag defaults to false, so only the last three entries carry true.
    return {PAGE_TOOLS, 159, "Tools", {
        {C::GROUP, ToolsPage::ToolsGroup, 4, 7, 164, 160, "Tools"},
        button(ToolsPage::Arrow, 0, 0, "Arrow"),
        button(ToolsPage::Roaming, 1, 0, "Roaming"),
        button(ToolsPage::Centre, 0, 1, "Center"),
        button(ToolsPage::Mask, 1, 1, "Mask"),
        button(ToolsPage::ZoomIn, 0, 2, "ZoomIn"),
        button(ToolsPage::ZoomOut, 1, 2, "ZoomOut"),
        button(ToolsPage::Text, 0, 3, "Text"),
        button(ToolsPage::Ruler, 1, 3, "Ruler"),
        button(ToolsPage::ClearRuler, 0, 4, "Clear Ruler"),
        button(ToolsPage::ClearPhotoPoints, 1, 4, "Clear PhotoPt", true),
        button(ToolsPage::Spare1, 0, 5, "Button1", true),
        button(ToolsPage::Spare2, 1, 5, "Button1", true),
    }};
}

// Param1 page (170 x 314 units): flight parameters, take-off parameters and
// the six rows of control gains.
PageTemplate param1Page()
{
    // The page starts with just the flight group. Everything else is appended in order, so each
    // group entry comes before its rows.
    PageTemplate page {PAGE_PARAM1, 160, "Param1", {{C::GROUP, Param1Page::FlightGroup, 3, 7, 164, 105, "Flight Parameters"}}};
    // One row lays out a label static, an edit, a unit static and a Set button on the same y. The
    // fields hold the four control ids and the two captions.
    struct Row {
        int y, label;
        const char *caption;
        int edit, unit;
        const char *unitText;
        int set;
    };
    // Rows are 15 units apart from y 17. The last, at 92, ends at 106, inside the flight group's
    // bottom edge at 112.
    const Row flight[] = {
        {17, Param1Page::TargetSpeedLabel, "TGT SPD", Param1Page::TargetSpeedEdit, Param1Page::TargetSpeedUnit, "Km/h", Param1Page::SetTargetSpeed}, {32, Param1Page::TargetAltitudeLabel, "TGT ALT", Param1Page::TargetAltitudeEdit, Param1Page::TargetAltitudeUnit, "m", Param1Page::SetTargetAltitude},
        {47, Param1Page::CircleRadiusLabel, "CIR RAD", Param1Page::CircleRadiusEdit, Param1Page::CircleRadiusUnit, "m", Param1Page::SetCircleRadius},    {62, Param1Page::PhotoIntervalLabel, "Pholntval", Param1Page::PhotoIntervalEdit, Param1Page::PhotoIntervalUnit, "m", Param1Page::SetPhotoInterval},
        {77, Param1Page::CruiseThrottleLabel, "Cruise thr", Param1Page::CruiseThrottleEdit, Param1Page::CruiseThrottleUnit, "%", Param1Page::SetCruiseThrottle}, {92, Param1Page::PhotoDelayLabel, "PG delay", Param1Page::PhotoDelayEdit, Param1Page::PhotoDelayUnit, "ms", Param1Page::SetPhotoDelay},
    };
    // A flight row puts the label at x 7 (31 wide), the edit at 42, the unit at 72 and Set at 135.
    // Set ends at 163, four units inside the group's right edge at 167.
    for (const Row &r : flight) {
        page.controls.push_back({C::STATIC, r.label, 7, r.y, 31, 14, r.caption});
        page.controls.push_back({C::EDIT, r.edit, 42, r.y, 21, 14, ""});
        page.controls.push_back({C::STATIC, r.unit, 72, r.y, 21, 14, r.unitText});
        page.controls.push_back({C::BUTTON, r.set, 135, r.y, 28, 14, "Set"});
    }
    // The take-off group starts at 113, just below the flight group's bottom at 112, and reaches
    // 175.
    page.controls.push_back({C::GROUP, Param1Page::TakeoffGroup, 3, 113, 164, 62, "Auto Take Off Parameters"});
    // Take-off rows are 16 units apart and reuse Row, but the next loop gives them wider labels.
    const Row takeoff[] = {
        {124, Param1Page::TakeoffPitchLabel, "TakeOff Pitch", Param1Page::TakeoffPitchEdit, Param1Page::TakeoffPitchUnit, "deg", Param1Page::SetTakeoffPitch},
        {140, Param1Page::TakeoffSpeedLabel, "TakeOff Speed", Param1Page::TakeoffSpeedEdit, Param1Page::TakeoffSpeedUnit, "m/s", Param1Page::SetTakeoffSpeed},
        {156, Param1Page::TakeoffThrottleLabel, "TakeOffThrottle", Param1Page::TakeoffThrottleEdit, Param1Page::TakeoffThrottleUnit, "%", Param1Page::SetTakeoffThrottle},
    };
    // A label 51 wide pushes the edit to 60 and the unit to 87. Set stays at 135, so every Set
    // button on the page lines up.
    for (const Row &r : takeoff) {
        page.controls.push_back({C::STATIC, r.label, 7, r.y, 51, 14, r.caption});
        page.controls.push_back({C::EDIT, r.edit, 60, r.y, 21, 14, ""});
        page.controls.push_back({C::STATIC, r.unit, 87, r.y, 12, 14, r.unitText});
        page.controls.push_back({C::BUTTON, r.set, 135, r.y, 28, 14, "Set"});
    }
    // The gains group spans y 176 to 289 and holds six rows from 188 to 268, each 14 high.
    page.controls.push_back({C::GROUP, Param1Page::GainsGroup, 3, 176, 164, 113, "PID Control"});
    struct Gains {
        int y, label;
        const char *caption;
        int edits[3];
        int set;
    };
    const Gains gains[] = {
        {188, Param1Page::TurnLabel, "Turn Ctrl", {Param1Page::TurnP, Param1Page::TurnI, Param1Page::TurnD}, Param1Page::SetTurn},
        {204, Param1Page::AltitudeLabel, "Altitude Ctrl", {Param1Page::AltitudeP, Param1Page::AltitudeI, Param1Page::AltitudeD}, Param1Page::SetAltitude},
        {220, Param1Page::ThrottleLabel, "Throttle Ctrl", {Param1Page::ThrottleP, Param1Page::ThrottleI, Param1Page::ThrottleD}, Param1Page::SetThrottle},
        {236, Param1Page::RouteLabel, "Route Stability", {Param1Page::RouteP, Param1Page::RouteI, Param1Page::RouteD}, Param1Page::SetRoute},
        {252, Param1Page::PitchLabel, "Pitch Stability ", {Param1Page::PitchP, Param1Page::PitchI, Param1Page::PitchD}, Param1Page::SetPitch},
        {268, Param1Page::RollLabel, "Roll Stability", {Param1Page::RollP, Param1Page::RollI, Param1Page::RollD}, Param1Page::SetRoll},
    };
    for (const Gains &g : gains) {
        page.controls.push_back({C::STATIC, g.label, 7, g.y, 47, 14, g.caption});
        // The three edits sit at x 58, 82 and 106, each 21 wide with 3 units between them. The
        // last ends at 127, before Set at 135.
        for (int i = 0; i < 3; ++i)
            page.controls.push_back({C::EDIT, g.edits[i], 58 + 24 * i, g.y, 21, 14, ""});
        page.controls.push_back({C::BUTTON, g.set, 135, g.y, 28, 14, "Set"});
    }
    // Below the gains' frame, not over its edge.
    page.controls.push_back({C::BUTTON, Param1Page::Read, 7, 291, 32, 14, "Read"});
    // Read spans x 7 to 39 and Save x 48 to 80, both at y 291, two units below the frame's bottom
    // at 289.
    page.controls.push_back({C::BUTTON, Param1Page::Save, 48, 291, 32, 14, "Save"});
    return page;
}

// Param2 page (169 x 317 units).
PageTemplate param2Page()
{
    // The groups stack with four-unit gaps: 7 to 66, 70 to 139, 143 to 189 and 193 to 239, and
    // Record Servo Neutral at 256 sits below them all. Each 8-by-8 check box has an empty caption
    // and sits two units lower than its 12-high label, so both centre on y 23 (19 + 4 and 17 + 6)
    // on the first line.
    return {PAGE_PARAM2, 161, "Param2", {
        {C::GROUP, Param2Page::ServoGroup, 3, 7, 164, 59, "Servo Control Reverse"},
        {C::CHECK, Param2Page::ReverseAileron, 17, 19, 8, 8, ""},
        {C::STATIC, Param2Page::ReverseAileronLabel, 27, 17, 34, 12, "ALT REV"},
        {C::CHECK, Param2Page::ReverseRudder, 65, 19, 8, 8, ""},
        {C::STATIC, Param2Page::ReverseRudderLabel, 77, 17, 34, 12, "RUD REV"},
        {C::CHECK, Param2Page::ReverseElevator, 17, 34, 8, 8, ""},
        {C::STATIC, Param2Page::ReverseElevatorLabel, 27, 32, 34, 12, "ELE REV"},
        {C::CHECK, Param2Page::ReverseParachute, 65, 34, 8, 8, ""},
        {C::STATIC, Param2Page::ReverseParachuteLabel, 77, 32, 34, 12, "DEF REV"},
        {C::CHECK, Param2Page::ReverseThrottle, 17, 49, 8, 8, ""},
        {C::STATIC, Param2Page::ReverseThrottleLabel, 27, 47, 34, 12, "THR REV"},
        {C::CHECK, Param2Page::ReversePhoto, 65, 49, 8, 8, ""},
        {C::STATIC, Param2Page::ReversePhotoLabel, 77, 47, 34, 12, " PHO REV"},
        {C::BUTTON, Param2Page::ReadReverse, 113, 19, 48, 11, "Read"},
        {C::BUTTON, Param2Page::SetReverse, 113, 49, 48, 11, "Set"},
        {C::GROUP, Param2Page::RatesGroup, 3, 70, 164, 69, "Up/Down Data Frequency"},
        {C::BUTTON, Param2Page::TelemetryRate, 34, 82, 45, 15, "Telem Rate"},
        {C::COMBO, Param2Page::TelemetryRateList, 90, 82, 45, 120, ""},
        {C::BUTTON, Param2Page::RcRate, 34, 101, 45, 15, "RC Rate"},
        {C::COMBO, Param2Page::RcRateList, 90, 101, 45, 120, ""},
        {C::BUTTON, Param2Page::Installation, 34, 120, 45, 15, "Inst Setting"},
        {C::COMBO, Param2Page::InstallationList, 90, 120, 70, 80, ""}, // wide enough for "ArrowRight"
        {C::GROUP, Param2Page::MixGroup, 3, 143, 164, 46, "Mix Control"},
        {C::COMBO, Param2Page::MixList, 21, 154, 125, 80, ""},
        {C::BUTTON, Param2Page::ReadMix, 15, 173, 48, 11, "Read"},
        {C::BUTTON, Param2Page::SetMix, 104, 172, 48, 11, "Set"},
        {C::GROUP, Param2Page::GyroGroup, 3, 193, 164, 46, "Gyro Initialization Keep Static"},
        {C::BUTTON, Param2Page::GyroSelfTest, 17, 206, 48, 27, "Gyro SelfTest"},
        {C::BUTTON, Param2Page::GyroInit, 105, 206, 48, 27, "Gyro Init"},
        {C::BUTTON, Param2Page::RecordServoNeutral, 22, 256, 125, 27, "Record Servo Neutral"},
    }};
}

// Route page: the waypoint list, the entry of a point, the planning and
// transfer buttons, and the survey spacing.
PageTemplate routePage()
{
    // The three columns are 50 units wide and 4 apart; the third ends at 165, two units inside the
    // route group's right edge at 167.
    auto button = [](int id, int column, int y, const char *caption) {
        static const int xs[3] = {7, 61, 115}; // the right column inside the frame
        return C {C::BUTTON, id, xs[column], y, 50, 14, caption};
    };
    // The Lat, Lon and Alt controls follow each other without gaps: 7 to 22, 22 to 62, 62 to 77,
    // 77 to 121, 121 to 138 and 138 to 163. Button rows fall 19 units apart from y 128 to 204. The
    // spacing fields follow at 229 and 245, and the survey buttons at 264, all within the frame's
    // bottom at 305.
    return {PAGE_ROUTE, 162, "Route1", {
        {C::GROUP, RoutePage::RouteGroup, 3, 7, 164, 298, "Route"},
        {C::LIST, RoutePage::WaypointList, 7, 17, 156, 90, ""},
        // The edits take the room of the row, the labels only their word's:
        // a point's "%f" degrees fit whole ("-179.999999").
        {C::STATIC, RoutePage::LatLabel, 7, 111, 15, 12, "Lat"},
        {C::EDIT, RoutePage::LatEdit, 22, 111, 40, 12, ""},
        {C::STATIC, RoutePage::LonLabel, 62, 111, 15, 12, "Lon"},
        {C::EDIT, RoutePage::LonEdit, 77, 111, 44, 12, ""},
        {C::STATIC, RoutePage::AltLabel, 121, 111, 17, 12, "Alt"},
        {C::EDIT, RoutePage::AltEdit, 138, 111, 25, 12, ""},
        button(RoutePage::Add, 0, 128, "Add"),
        button(RoutePage::Edit, 1, 128, "Edit"),
        button(RoutePage::Delete, 2, 128, "Delete"),
        button(RoutePage::MousePlan, 0, 147, "MOU PLAN"),
        button(RoutePage::EndPlan, 1, 147, "END PLAN"),
        button(RoutePage::Clear, 2, 147, "CLEAR"),
        button(RoutePage::OpenRouteFile, 0, 166, "OPEN ROU F"),
        button(RoutePage::SaveRouteFile, 1, 166, "SAVE ROU F"),
        button(RoutePage::Storage, 2, 166, "STORAGE"),
        button(RoutePage::DownloadRoute, 0, 185, "DNLD ROU"),
        button(RoutePage::UploadRoute, 1, 185, "UPLD ROU"),
        button(RoutePage::UploadSelected, 2, 185, "UPLD SELD"),
        button(RoutePage::ReturnPoint, 0, 204, "Return Pt"),
        button(RoutePage::DescendPoint, 1, 204, "Descend Pt"),
        {C::STATIC, RoutePage::LineSpacingLabel, 7, 229, 70, 12, "Line Spacing(s)"},
        {C::EDIT, RoutePage::LineSpacingEdit, 80, 229, 40, 12, ""},
        {C::STATIC, RoutePage::DisBufferLabel, 7, 245, 70, 12, "Dis Buffer(s)"},
        {C::EDIT, RoutePage::DisBufferEdit, 80, 245, 40, 12, ""},
        {C::BUTTON, RoutePage::SurveyVertical, 7, 264, 77, 16, "Select Rect V"},
        {C::BUTTON, RoutePage::SurveyHorizontal, 87, 264, 77, 16, "Select Rect H"},
    }};
}
// clang-format on

} // namespace

const std::vector<PageTemplate> &pageTemplates()
{
    // Built on the first call and kept for the rest of the program. C++ initialises a
    // function-local static only once, even if the first calls come from several threads, and
    // every call returns the same vector.
    static const std::vector<PageTemplate> pages = {controlPage(), toolsPage(), param1Page(), param2Page(),
                                                    routePage()};
    return pages;
}
