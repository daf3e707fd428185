#pragma once
// The status panel under the flight display (mode boxes, servo bars and
// numeric readouts) and the top status strip (map scale, vehicle clock,
// mouse position and the operator's status line).

#include "DxContext.h"
#include "TelemetryState.h"

struct StripValues {
    bool haveScale = false;
    double scaleMetres = 0;        // ground length of the 240-pixel scale bar
    double mouseLatitude = 0, mouseLongitude = 0;
    QString statusMessage;
};

class StatusPanel {
public:
    static constexpr std::uint32_t SET = 0xFF00FF20;   // a set flag
    static constexpr std::uint32_t CLEAR = 0xFF0080FF; // a clear flag, and frames

    void create(DxContext *context, const QFont &dialogFont);

    // Draws the panel in the back buffer and presents it into `panel`
    // (control 1004; its visible part starts at y = 216).
    void DrawStatusPanel(DxContext *context, QWidget *panel, const TelemetryState &state);
    // Draws the strip over the top of `window` from x = 318, 24 pixels high.
    void DrawStatusStrip(DxContext *context, QWidget *window, const DxTexture &background,
                         const TelemetryState &state, const StripValues &values);

    // The servo bar's offset for a pulse width in microseconds.
    static int servoOffset(float microseconds);

    DxLine line_;
    DxFont font_;
    int stripDraws = 0; // status strips drawn so far
};
