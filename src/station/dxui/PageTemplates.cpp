#include "PageTemplates.h"

namespace {

using C = ControlTemplate;

// Control page (171 x 314 units): three groups, buttons 45 x 15 in columns
// at x 7, 63 and 119.
PageTemplate controlPage()
{
    auto button = [](int id, int column, int y, const char *caption) {
        static const int xs[3] = {7, 63, 119};
        return C {C::BUTTON, id, xs[column], y, 45, 15, caption};
    };
    return {147, 158, "Control", {
        {C::GROUP, 1092, 4, 7, 164, 78, "Connect"},
        button(1007, 0, 18, "Connect"),
        {C::COMBO, 1005, 63, 18, 45, 80, ""},
        {C::COMBO, 1006, 119, 18, 45, 60, ""},
        button(1014, 0, 42, "Replay"),
        button(1016, 1, 42, "Pause"),
        {C::COMBO, 1029, 119, 42, 45, 120, ""},
        button(1015, 0, 65, "Disconnect"),
        {C::PROGRESS, 1091, 64, 65, 100, 14, ""},
        {C::SLIDER, 1090, 39, 83, 100, 15, "", true},
        {C::GROUP, 1093, 4, 94, 164, 78, "Control"},
        button(1028, 0, 106, "Show Error"),
        button(1503, 1, 106, "NA Retrun"),
        button(1012, 2, 106, "Not Loop"),
        button(1009, 0, 130, "RC"),
        button(1001, 1, 130, "NA Photo"),
        button(1008, 2, 130, "Take Photo"),
        button(1004, 0, 153, "Timing-PG"),
        button(1002, 1, 153, "RC Disable"),
        button(1094, 2, 153, "Clear Track"),
        {C::GROUP, 1095, 4, 180, 164, 101, "Mode"},
        button(1086, 0, 190, "RC"),
        button(1085, 1, 190, "RPV"),
        button(1084, 2, 190, "NAV"),
        button(1083, 0, 214, "Path NAV"),
        button(1013, 1, 214, "ClickPoint"),
        button(1017, 2, 214, "Set ClickP"),
        button(1087, 0, 238, "RTH"),
        button(1018, 1, 238, "Circle"),
        button(1030, 2, 238, "Cancel"),
        button(1088, 0, 262, "A Takeoff"),
        button(1011, 1, 262, "A Land"),
        {C::BUTTON, 1010, 7, 292, 45, 15, "A Land", true},
    }};
}

// Tools page: the map tools in a group, two columns.
PageTemplate toolsPage()
{
    auto button = [](int id, int column, int row, const char *caption, bool hidden = false) {
        return C {C::BUTTON, id, column ? 90 : 17, 20 + row * 24, 64, 17, caption, hidden};
    };
    return {148, 159, "Tools", {
        {C::GROUP, 1092, 4, 7, 164, 160, "Tools"},
        button(1011, 0, 0, "Arrow"),
        button(1502, 1, 0, "Roaming"),
        button(1012, 0, 1, "Center"),
        button(1015, 1, 1, "Mask"),
        button(1013, 0, 2, "ZoomIn"),
        button(1014, 1, 2, "ZoomOut"),
        button(1016, 0, 3, "Text"),
        button(1017, 1, 3, "Ruler"),
        button(1018, 0, 4, "Clear Ruler"),
        button(1019, 1, 4, "Clear PhotoPt", true),
        button(1020, 0, 5, "Button1", true),
        button(1021, 1, 5, "Button1", true),
    }};
}

// Param1 page (170 x 314 units): flight parameters, take-off parameters and
// the six rows of control gains.
PageTemplate param1Page()
{
    PageTemplate page {149, 160, "Param1", {{C::GROUP, 1092, 3, 7, 164, 105, "Flight Parameters"}}};
    struct Row {
        int y, label;
        const char *caption;
        int edit, unit;
        const char *unitText;
        int set;
    };
    const Row flight[] = {
        {17, 1059, "TGT SPD", 1012, 1073, "Km/h", 1042}, {32, 1060, "TGT ALT", 1013, 1074, "m", 1025},
        {47, 1061, "CIR RAD", 1014, 1075, "m", 1027},    {62, 1062, "Pholntval", 1015, 1076, "m", 1028},
        {77, 1063, "Cruise thr", 1016, 1077, "%", 1029}, {92, 1064, "PG delay", 1017, 1078, "ms", 1030},
    };
    for (const Row &r : flight) {
        page.controls.push_back({C::STATIC, r.label, 7, r.y, 31, 14, r.caption});
        page.controls.push_back({C::EDIT, r.edit, 42, r.y, 21, 14, ""});
        page.controls.push_back({C::STATIC, r.unit, 72, r.y, 21, 14, r.unitText});
        page.controls.push_back({C::BUTTON, r.set, 135, r.y, 28, 14, "Set"});
    }
    page.controls.push_back({C::GROUP, 1093, 3, 113, 164, 62, "Auto Take Off Parameters"});
    const Row takeoff[] = {
        {124, 1071, "TakeOff Pitch", 1057, 1079, "deg", 1036},
        {140, 1081, "TakeOff Speed", 1058, 1080, "m/s", 1082},
        {156, 1085, "TakeOffThrottle", 1083, 1084, "%", 1086},
    };
    for (const Row &r : takeoff) {
        page.controls.push_back({C::STATIC, r.label, 7, r.y, 51, 14, r.caption});
        page.controls.push_back({C::EDIT, r.edit, 60, r.y, 21, 14, ""});
        page.controls.push_back({C::STATIC, r.unit, 87, r.y, 12, 14, r.unitText});
        page.controls.push_back({C::BUTTON, r.set, 135, r.y, 28, 14, "Set"});
    }
    page.controls.push_back({C::GROUP, 1095, 3, 176, 164, 113, "PID Control"});
    struct Gains {
        int y, label;
        const char *caption;
        int edits[3];
        int set;
    };
    const Gains gains[] = {
        {188, 1065, "Turn Ctrl", {1018, 1037, 1038}, 1031},
        {204, 1066, "Altitude Ctrl", {1039, 1040, 1041}, 1032},
        {220, 1067, "Throttle Ctrl", {1045, 1046, 1047}, 1033},
        {236, 1068, "Route Stability", {1048, 1049, 1050}, 1034},
        {252, 1069, "Pitch Stability ", {1051, 1052, 1053}, 1035},
        {268, 1070, "Roll Stability", {1054, 1055, 1056}, 1044},
    };
    for (const Gains &g : gains) {
        page.controls.push_back({C::STATIC, g.label, 7, g.y, 47, 14, g.caption});
        for (int i = 0; i < 3; ++i)
            page.controls.push_back({C::EDIT, g.edits[i], 58 + 24 * i, g.y, 21, 14, ""});
        page.controls.push_back({C::BUTTON, g.set, 135, g.y, 28, 14, "Set"});
    }
    // Below the gains' frame, not over its edge.
    page.controls.push_back({C::BUTTON, 1043, 7, 291, 32, 14, "Read"});
    page.controls.push_back({C::BUTTON, 1072, 48, 291, 32, 14, "Save"});
    return page;
}

// Param2 page (169 x 317 units).
PageTemplate param2Page()
{
    return {150, 161, "Param2", {
        {C::GROUP, 1092, 3, 7, 164, 59, "Servo Control Reverse"},
        {C::CHECK, 1019, 17, 19, 8, 8, ""},
        {C::STATIC, 1096, 27, 17, 34, 12, "ALT REV"},
        {C::CHECK, 1023, 65, 19, 8, 8, ""},
        {C::STATIC, 1097, 77, 17, 34, 12, "RUD REV"},
        {C::CHECK, 1020, 17, 34, 8, 8, ""},
        {C::STATIC, 1098, 27, 32, 34, 12, "ELE REV"},
        {C::CHECK, 1022, 65, 34, 8, 8, ""},
        {C::STATIC, 1099, 77, 32, 34, 12, "DEF REV"},
        {C::CHECK, 1021, 17, 49, 8, 8, ""},
        {C::STATIC, 1101, 27, 47, 34, 12, "THR REV"},
        {C::CHECK, 1024, 65, 49, 8, 8, ""},
        {C::STATIC, 1102, 77, 47, 34, 12, " PHO REV"},
        {C::BUTTON, 1044, 113, 19, 48, 11, "Read"},
        {C::BUTTON, 1045, 113, 49, 48, 11, "Set"},
        {C::GROUP, 1093, 3, 70, 164, 69, "Up/Down Data Frequency"},
        {C::BUTTON, 1094, 34, 82, 45, 15, "Telem Rate"},
        {C::COMBO, 1026, 90, 82, 45, 120, ""},
        {C::BUTTON, 1029, 34, 101, 45, 15, "RC Rate"},
        {C::COMBO, 1027, 90, 101, 45, 120, ""},
        {C::BUTTON, 1030, 34, 120, 45, 15, "Inst Setting"},
        {C::COMBO, 1031, 90, 120, 70, 80, ""}, // wide enough for "ArrowRight"
        {C::GROUP, 1095, 3, 143, 164, 46, "Mix Control"},
        {C::COMBO, 1025, 21, 154, 125, 80, ""},
        {C::BUTTON, 1046, 15, 173, 48, 11, "Read"},
        {C::BUTTON, 1047, 104, 172, 48, 11, "Set"},
        {C::GROUP, 1100, 3, 193, 164, 46, "Gyro Initialization Keep Static"},
        {C::BUTTON, 1502, 17, 206, 48, 27, "Gyro SelfTest"},
        {C::BUTTON, 1526, 105, 206, 48, 27, "Gyro Init"},
        {C::BUTTON, 1525, 22, 256, 125, 27, "Record Servo Neutral"},
    }};
}

// Route page: the waypoint list, the entry of a point, the planning and
// transfer buttons, and the survey spacing.
PageTemplate routePage()
{
    auto button = [](int id, int column, int y, const char *caption) {
        static const int xs[3] = {7, 61, 115}; // the right column inside the frame
        return C {C::BUTTON, id, xs[column], y, 50, 14, caption};
    };
    return {151, 162, "Route1", {
        {C::GROUP, 1092, 3, 7, 164, 298, "Route"},
        {C::LIST, 1010, 7, 17, 156, 90, ""},
        {C::STATIC, 1072, 7, 111, 22, 12, "Lat"},
        {C::EDIT, 1075, 30, 111, 24, 12, ""},
        {C::STATIC, 1073, 57, 111, 22, 12, "Lon"},
        {C::EDIT, 1076, 80, 111, 28, 12, ""},
        {C::STATIC, 1074, 111, 111, 22, 12, "Alt"},
        {C::EDIT, 1077, 134, 111, 29, 12, ""},
        button(1011, 0, 128, "Add"),
        button(1012, 1, 128, "Edit"),
        button(1013, 2, 128, "Delete"),
        button(1014, 0, 147, "MOU PLAN"),
        button(1016, 1, 147, "END PLAN"),
        button(1018, 2, 147, "CLEAR"),
        button(1020, 0, 166, "OPEN ROU F"),
        button(1021, 1, 166, "SAVE ROU F"),
        button(1022, 2, 166, "STORAGE"),
        button(1017, 0, 185, "DNLD ROU"),
        button(1019, 1, 185, "UPLD ROU"),
        button(1015, 2, 185, "UPLD SELD"),
        button(1023, 0, 204, "Return Pt"),
        button(1024, 1, 204, "Descend Pt"),
        {C::STATIC, 1078, 7, 229, 70, 12, "Line Spacing(s)"},
        {C::EDIT, 1080, 80, 229, 40, 12, ""},
        {C::STATIC, 1079, 7, 245, 70, 12, "Dis Buffer(s)"},
        {C::EDIT, 1081, 80, 245, 40, 12, ""},
        {C::BUTTON, 1025, 7, 264, 77, 16, "Select Rect V"},
        {C::BUTTON, 1026, 87, 264, 77, 16, "Select Rect H"},
    }};
}

} // namespace

const std::vector<PageTemplate> &pageTemplates()
{
    static const std::vector<PageTemplate> pages = {controlPage(), toolsPage(), param1Page(), param2Page(),
                                                    routePage()};
    return pages;
}
