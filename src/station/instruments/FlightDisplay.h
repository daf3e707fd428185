#pragma once
// The primary flight display: horizon, compass card, speed and altitude tapes
// with target markers, readouts, labels and pulsing warnings, drawn around
// the centre (512, 512) of the back buffer and shown 320 x 216 in the
// instrument window. The angles and tapes sweep to new values at fixed rates
// instead of jumping.

#include "dxui/DxContext.h"
#include "telemetry/LinkHealth.h"
#include "telemetry/TelemetryState.h"

#include <vector>

class FlightDisplay {
public:
    static constexpr int CENTRE = 512;
    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 216;

    // Loads the textures and makes the line and fonts (raises CDxException
    // when a picture is missing).
    void create(DxContext *context, const QFont &dialogFont);
    bool created() const { return horizon_.loaded(); }

    // What the display warns of: the link's warning (0, or the text's
    // number) and the aircraft's alarms it shows. While the link is stale
    // its warning stands alone: the aircraft's alarms are as old as the rest.
    struct Warnings {
        int link = 0;
        std::uint32_t alarms = 0;
        bool operator==(const Warnings &) const = default;
    };
    static Warnings shownWarnings(const TelemetryState &state, bool showErrors, const LinkHealth &link);

    // One tick: smooth, then draw and present into `surface` when what it
    // shows differs from what it showed. While the link is stale everything
    // is dimmed under a link warning, and the aircraft's alarms, as old as
    // the rest, give way to it.
    void DrawFlightDisplay(DxContext *context, QWidget *surface, const TelemetryState &state, bool showErrors,
                           const LinkHealth &link = {});
    // The next tick draws whatever it shows (after the surface lost it).
    void invalidate() { drawnValid_ = false; }
    int draws() const { return draws_; }

    // One moving scale; side 1 the speed tape, side 0 the altitude tape.
    void DrawTape(DxContext *context, DxLine &line, DxFont &font, int value, QRect r, int side);

    // The ticks of a tape showing `value` in `r`: their heights and, for the
    // labelled ones, their labels.
    struct TapeMark {
        float y;
        bool labelled;
        int label;
    };
    static std::vector<TapeMark> tapeMarks(int value, QRect r);

    // The smoothing steps, in radians per tick.
    static float smoothHeadingOrRoll(float shown, float targetDegrees);
    static float smoothPitch(float shown, float targetDegrees);
    static int smoothTape(int shown, float current);
    static int markerOffset(float target, float current);
    static int pitchOffset(float shownPitch);

    float shownHeading = 0, shownRoll = 0, shownPitch = 0;
    int shownSpeed = 0, shownAltitude = 0;
    int speedBugOffset = 0, altitudeBugOffset = 0;
    int warningAlpha = 255;
    bool warningFading = false;

    DxTexture horizon_, compass_, speedMarker_, altitudeMarker_;
    DxLine line_;
    DxFont labelFont_, warningFont_;

private:
    // Everything a drawing depends on; equal looks draw equal pictures.
    struct Look {
        float shownHeading, shownRoll, shownPitch;
        int shownSpeed, shownAltitude, speedBug, altitudeBug;
        float heading, pitch, roll, targetSpeed, targetAltitude, speed, altitude;
        std::uint32_t alarms;
        int linkWarning; // 0 none, else the text's number
        int alpha;       // of the warnings, while one shows
        int language;
        bool operator==(const Look &) const = default;
    };

    // Says the readouts and the warnings shown to assistive tools.
    void speak(QWidget *surface, const TelemetryState &s, std::uint32_t alarms, int warning);
    void warnings(DxContext *context, QWidget *surface, std::uint32_t alarms);
    void linkWarning(DxContext *context, QWidget *surface, int textNumber, bool pulsing);
    void stepWarningPulse();

    Look drawn_ {};
    bool drawnValid_ = false;
    int draws_ = 0;
};
