#pragma once
// The status panel under the flight display (mode boxes, servo bars and
// numeric readouts) and the top status strip (map scale, vehicle clock,
// mouse position and the operator's status line).

#include "dxui/DxContext.h"
#include "telemetry/LinkHealth.h"
#include "telemetry/TelemetryState.h"

#include <array>
#include <chrono>

struct StripValues {
    bool haveScale = false;
    double scaleMetres = 0; // ground length of the 240-pixel scale bar
    double mouseLatitude = 0, mouseLongitude = 0;
    QString statusMessage;
    double statusAge = 0; // seconds since the message came
};

class StatusPanel {
public:
    static constexpr std::uint32_t SET = 0xFF00FF20;   // a set flag
    static constexpr std::uint32_t CLEAR = 0xFF0080FF; // a clear flag, and frames

    void create(DxContext *context, const QFont &dialogFont);

    // Draws the panel in the back buffer and presents it into `panel`
    // (control 1004; its visible part starts at y = 216), when what it
    // shows differs from what it showed. A change of mode, of the link's
    // state or of language shows at once; numbers that only moved are
    // drawn at most every READOUT_INTERVAL_MS, as often as an eye reads
    // them. A stale link dims the readouts.
    void DrawStatusPanel(DxContext *context, QWidget *panel, const TelemetryState &state, const LinkHealth &link = {});
    static constexpr int READOUT_INTERVAL_MS = 200;
    static constexpr double FRESH_SECONDS = 10;
    static constexpr std::uint32_t OLD_MESSAGE = 0xF08890A0;
    // "(12 s ago)", "(3 min ago)" in the language in force.
    static QString messageAge(double seconds);
    // Draws the strip over the top of `window` from x = 318, 24 pixels high,
    // when its texts differ from those it shows (or `force`). A message
    // older than FRESH_SECONDS is greyed and says how old it is.
    void DrawStatusStrip(DxContext *context, QWidget *window, const DxTexture &background, const TelemetryState &state,
                         const StripValues &values, bool force = false);
    // The status line as the strip shows it now, its age included.
    const QString &statusLine() const { return strip_.message; }
    // The next drawing draws whatever it shows (after a surface lost it).
    void invalidate() { panelValid_ = stripValid_ = false; }

    // The servo bar's offset for a pulse width in microseconds.
    static int servoOffset(float microseconds);

    DxLine line_;
    DxFont font_;
    int stripDraws = 0;  // status strips asked for so far
    int stripPaints = 0; // of those, the ones that changed and were painted
    int panelPaints = 0;

private:
    // What the panel shows: equal contents paint equal pictures.
    struct Content {
        std::array<bool, 9> modes {};
        std::array<int, 4> servos {};
        std::array<QString, 18> readouts;
        QString link;
        bool stale = false;
        int language = 0;
        int bottom = 0, width = 0;
        bool operator==(const Content &) const = default;
    };
    struct Strip {
        QString scale, clock, mouse, message;
        bool oldMessage = false;
        int language = 0;
        int right = 0;
        bool operator==(const Strip &) const = default;
    };
    Content compose(const TelemetryState &s, const LinkHealth &link) const;
    // Says what the panel shows to assistive tools.
    static void speak(QWidget *panel, const Content &c);

    Content panel_;
    std::chrono::steady_clock::time_point panelDrawnAt_ {};
    Strip strip_;
    bool panelValid_ = false, stripValid_ = false;
};
