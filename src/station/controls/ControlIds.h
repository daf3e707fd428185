#pragma once
// The station's controls by name. A control is known by its page and its
// identifier, and the same identifier names different controls on different
// pages (1011 is the Control page's "A Land", the Tools page's "Arrow" and
// the Route page's "Add"), so each page has its own names. The numbers are
// the controls' identifiers as the language tables, the settings and the
// objectName of every control know them; they never change.

// Page identifiers: 0 for the main window's own controls, then the five
// pages of the tool panel (each page's template number).
enum Page : int {
    PAGE_MAIN = 0,
    PAGE_CONTROL = 147,
    PAGE_TOOLS = 148,
    PAGE_PARAM1 = 149,
    PAGE_PARAM2 = 150,
    PAGE_ROUTE = 151,
};

// The main window (page 0): the top strip and the windows it holds.
namespace MainWindow {
enum : int {
    Window = 102, // the main window itself, and the map control's child number
    Open = 1006,  // open a geoset
    ShowTools = 1007,
    Language = 1008,
    Sound = 1009,
    LeftPanel = 1004, // the status panel's surface
    FlightDisplay = 1026,
    HiddenLanding = 1082, // a landing button no template shows; acknowledged all the same
};
} // namespace MainWindow

// The tool panel's own parts, outside its pages.
namespace ToolPanel {
enum : int {
    Window = 130,
    Tabs = 1003,
    Hide = 1093,
};
} // namespace ToolPanel

// The station's own message box (one at a time, never holding the station up).
namespace MessageBox {
enum : int {
    Window = 165,
    Ok = 1,
    Text = 1097,
};
} // namespace MessageBox

// Control page: the link, replay, the aircraft's switches and modes.
namespace ControlPage {
enum : int {
    ConnectGroup = 1092,
    Connect = 1007,
    PortList = 1005,
    BaudList = 1006,
    Replay = 1014,
    Pause = 1016,
    ReplaySpeedList = 1029,
    Disconnect = 1015,
    ReplayProgress = 1091,
    ReplaySlider = 1090,

    ControlGroup = 1093,
    ShowError = 1028,
    AutoReturn = 1503, // "NA Retrun" / "Auto return"
    RouteLoop = 1012,  // "Not Loop" / "Loop Rt"
    RcSource = 1009,   // "RC" / "DRRC"
    AutoPhoto = 1001,  // "NA Photo" / "Auto Photo"
    TakePhoto = 1008,
    PhotoTrigger = 1004, // "Timing-PG" / "E-Dis-PG"
    RcEnable = 1002,     // "RC Disable" / "RC Enable"
    ClearTrack = 1094,

    ModeGroup = 1095,
    ModeRc = 1086,
    ModeRpv = 1085,
    ModeNav = 1084,
    PathNav = 1083,
    ClickPoint = 1013,
    SetClickPoint = 1017,
    ReturnHome = 1087,
    Circle = 1018,
    CancelMode = 1030,
    AutoTakeoff = 1088,
    AutoLand = 1011,
    AutoLandHidden = 1010, // a second "A Land" the template keeps hidden
};
} // namespace ControlPage

// Tools page: the map tools.
namespace ToolsPage {
enum : int {
    ToolsGroup = 1092,
    Arrow = 1011,
    Roaming = 1502,
    Centre = 1012,
    Mask = 1015,
    ZoomIn = 1013,
    ZoomOut = 1014,
    Text = 1016,
    Ruler = 1017,
    ClearRuler = 1018,
    ClearPhotoPoints = 1019, // hidden
    Spare1 = 1020,           // hidden
    Spare2 = 1021,           // hidden
};
} // namespace ToolsPage

// Param1 page: flight parameters, take-off parameters and the control gains.
// Each row has a label, an edit (three for a gain row), a unit and a Set button.
namespace Param1Page {
// clang-format off
enum : int {
    FlightGroup = 1092,
    TargetSpeedLabel = 1059, TargetSpeedEdit = 1012, TargetSpeedUnit = 1073, SetTargetSpeed = 1042,
    TargetAltitudeLabel = 1060, TargetAltitudeEdit = 1013, TargetAltitudeUnit = 1074, SetTargetAltitude = 1025,
    CircleRadiusLabel = 1061, CircleRadiusEdit = 1014, CircleRadiusUnit = 1075, SetCircleRadius = 1027,
    PhotoIntervalLabel = 1062, PhotoIntervalEdit = 1015, PhotoIntervalUnit = 1076, SetPhotoInterval = 1028,
    CruiseThrottleLabel = 1063, CruiseThrottleEdit = 1016, CruiseThrottleUnit = 1077, SetCruiseThrottle = 1029,
    PhotoDelayLabel = 1064, PhotoDelayEdit = 1017, PhotoDelayUnit = 1078, SetPhotoDelay = 1030,

    TakeoffGroup = 1093,
    TakeoffPitchLabel = 1071, TakeoffPitchEdit = 1057, TakeoffPitchUnit = 1079, SetTakeoffPitch = 1036,
    TakeoffSpeedLabel = 1081, TakeoffSpeedEdit = 1058, TakeoffSpeedUnit = 1080, SetTakeoffSpeed = 1082,
    TakeoffThrottleLabel = 1085, TakeoffThrottleEdit = 1083, TakeoffThrottleUnit = 1084, SetTakeoffThrottle = 1086,

    GainsGroup = 1095, // "PID Control"
    TurnLabel = 1065, TurnP = 1018, TurnI = 1037, TurnD = 1038, SetTurn = 1031,
    AltitudeLabel = 1066, AltitudeP = 1039, AltitudeI = 1040, AltitudeD = 1041, SetAltitude = 1032,
    ThrottleLabel = 1067, ThrottleP = 1045, ThrottleI = 1046, ThrottleD = 1047, SetThrottle = 1033,
    RouteLabel = 1068, RouteP = 1048, RouteI = 1049, RouteD = 1050, SetRoute = 1034,
    PitchLabel = 1069, PitchP = 1051, PitchI = 1052, PitchD = 1053, SetPitch = 1035,
    RollLabel = 1070, RollP = 1054, RollI = 1055, RollD = 1056, SetRoll = 1044,

    Read = 1043,
    Save = 1072,
};
// clang-format on
} // namespace Param1Page

// Param2 page: servo reversal, the link's rates, installation, mixing, the gyro.
namespace Param2Page {
// clang-format off
enum : int {
    ServoGroup = 1092,
    ReverseAileron = 1019, ReverseAileronLabel = 1096, // "ALT REV"
    ReverseRudder = 1023, ReverseRudderLabel = 1097,
    ReverseElevator = 1020, ReverseElevatorLabel = 1098,
    ReverseParachute = 1022, ReverseParachuteLabel = 1099, // "DEF REV"
    ReverseThrottle = 1021, ReverseThrottleLabel = 1101,
    ReversePhoto = 1024, ReversePhotoLabel = 1102,
    ReadReverse = 1044,
    SetReverse = 1045,

    RatesGroup = 1093,
    TelemetryRate = 1094, TelemetryRateList = 1026,
    RcRate = 1029, RcRateList = 1027,
    Installation = 1030, InstallationList = 1031,

    MixGroup = 1095,
    MixList = 1025,
    ReadMix = 1046,
    SetMix = 1047,

    GyroGroup = 1100,
    GyroSelfTest = 1502,
    GyroInit = 1526,
    RecordServoNeutral = 1525,
};
// clang-format on
} // namespace Param2Page

// Route page: the waypoint list and its entry, planning and transfer.
namespace RoutePage {
// clang-format off
enum : int {
    RouteGroup = 1092,
    WaypointList = 1010,
    LatLabel = 1072, LatEdit = 1075,
    LonLabel = 1073, LonEdit = 1076,
    AltLabel = 1074, AltEdit = 1077,
    Add = 1011,
    Edit = 1012,
    Delete = 1013,
    MousePlan = 1014,
    EndPlan = 1016,
    Clear = 1018,
    OpenRouteFile = 1020,
    SaveRouteFile = 1021,
    Storage = 1022,
    DownloadRoute = 1017,
    UploadRoute = 1019,
    UploadSelected = 1015,
    ReturnPoint = 1023,
    DescendPoint = 1024,
    LineSpacingLabel = 1078, LineSpacingEdit = 1080,
    DisBufferLabel = 1079, DisBufferEdit = 1081,
    SurveyVertical = 1025,
    SurveyHorizontal = 1026,
    // Not controls: what the waypoint list reports as operator commands.
    ListSelected = 1197,
    ListDoubleClicked = 1198,
};
// clang-format on
} // namespace RoutePage

// The map's tools: the map component's own, and the station's custom tools.
namespace MapTool {
enum : int {
    Arrow = 1000,
    Pan = 1001,
    Centre = 1002,
    ZoomIn = 1003,
    ZoomOut = 1004,
    Text = 1006,
    ClearPhotoPoints = 1009,
    Ruler = 1012,

    ClickPoint = 990,
    MoveWaypoint = 991,
    SurveyVertical = 992,
    SurveyHorizontal = 993,
    Mask = 994,
    ParachutePoint = 995,
    ReturnPoint = 996,
    RouteByMouse = 997,
    Spare998 = 998,
    Spare999 = 999,
};
} // namespace MapTool
