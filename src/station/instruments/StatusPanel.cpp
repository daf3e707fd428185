/*
 * Paints the status panel and a strip 24 px high from x 318 to the window's right edge, from
 * telemetry and link health, and mirrors the painted texts into SpokenText labels. Constant tables
 * tie each mode box, servo bar and readout to a TelemetryState member pointer, a numbered text, a
 * rectangle and a key. compose, the painting loops and speak all walk these tables in the same
 * order, using the index into Content. DrawStatusPanel paints only when the composed Content
 * changes, and holds back changes in numbers alone until READOUT_INTERVAL_MS has passed.
 * DrawStatusStrip repaints when its Strip changes or when forced.
 */
#include "StatusPanel.h"

#include "DistanceText.h"
#include "InstrumentText.h"

#include "dxui/SpokenText.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace instruments;

namespace {

// Each painted item also has a key: what automation finds it by.
struct ModeBox {
    // Read as s.*flag; caption is a text number; l, t, r, b are the box's edges in panel pixels,
    // as ltrb takes them.
    bool TelemetryState::*flag;
    int caption;
    int l, t, r, b;
    const char *key;
};
// Array order is the index into Content::modes, filled by compose and read back in the same order
// by DrawStatusPanel and speak.
constexpr ModeBox MODE_BOXES[] = {
    {&TelemetryState::mode_rc, 25, 16, 224, 80, 248, "mode_rc"},
    {&TelemetryState::mode_rpv, 26, 88, 224, 152, 248, "mode_rpv"},
    {&TelemetryState::mode_nav, 27, 160, 224, 224, 248, "mode_nav"},
    {&TelemetryState::mode_path_nav, 28, 16, 256, 80, 280, "mode_path_nav"},
    {&TelemetryState::mode_click_point, 29, 88, 256, 152, 280, "mode_click_point"},
    {&TelemetryState::mode_rth, 30, 16, 288, 80, 312, "mode_rth"},
    {&TelemetryState::mode_circle, 31, 88, 288, 152, 312, "mode_circle"},
    {&TelemetryState::mode_auto_takeoff, 32, 160, 288, 224, 312, "mode_auto_takeoff"},
    {&TelemetryState::mode_auto_land, 33, 232, 288, 296, 312, "mode_auto_land"},
};

// x is where the bar's line is drawn; l..b is the caption's box under it.
struct ServoBar {
    float TelemetryState::*value;
    int x;
    int caption;
    int l, t, r, b;
    const char *key;
};
constexpr ServoBar SERVO_BARS[] = {
    {&TelemetryState::servo_rudder, 40, 34, 8, 394, 72, 410, "servo_rudder"},
    {&TelemetryState::servo_elevator, 120, 35, 88, 394, 152, 410, "servo_elevator"},
    {&TelemetryState::servo_aileron, 200, 36, 168, 394, 232, 410, "servo_aileron"},
    {&TelemetryState::servo_throttle, 280, 37, 248, 394, 312, 410, "servo_throttle"},
};

// WHOLE readouts are truncated to int and formatted through the int overload; REAL ones go as
// double.
enum Kind { REAL, WHOLE };
struct Readout {
    int format;
    float TelemetryState::*value;
    Kind kind;
    int l, t, r, b;
    const char *key;
};
// These are entries 0 to 15 of Content::readouts in this order; compose appends side_offset and
// position_valid as 16 and 17, whose boxes are given where they are drawn and spoken.
constexpr Readout READOUTS[] = {
    {38, &TelemetryState::latitude, REAL, 32, 432, 160, 448, "latitude"},
    {39, &TelemetryState::longitude, REAL, 32, 448, 160, 464, "longitude"},
    {40, &TelemetryState::temperature, REAL, 32, 464, 160, 480, "temperature"},
    {41, &TelemetryState::target_distance, REAL, 32, 480, 160, 496, "target_distance"},
    {42, &TelemetryState::battery1_voltage, REAL, 32, 528, 160, 544, "battery1_voltage"},
    {43, &TelemetryState::battery2_voltage, REAL, 32, 544, 160, 560, "battery2_voltage"},
    {44, &TelemetryState::ahrs_rate, WHOLE, 32, 592, 160, 608, "ahrs_rate"},
    {45, &TelemetryState::data_radio_rate, REAL, 32, 608, 160, 624, "data_radio_rate"},
    {46, &TelemetryState::satellites, WHOLE, 32, 624, 160, 640, "satellites"},
    {47, &TelemetryState::gps_altitude, REAL, 176, 432, 304, 448, "gps_altitude"},
    {48, &TelemetryState::altitude, REAL, 176, 448, 304, 464, "altitude"},
    {49, &TelemetryState::target_waypoint, WHOLE, 176, 464, 304, 480, "target_waypoint"},
    {51, &TelemetryState::current, REAL, 176, 528, 304, 544, "current"},
    {52, &TelemetryState::consumed_charge, REAL, 176, 544, 304, 560, "consumed_charge"},
    {53, &TelemetryState::ahrs_error, WHOLE, 176, 592, 304, 608, "ahrs_error"},
    {54, &TelemetryState::gps_data_rate, REAL, 176, 608, 304, 624, "gps_data_rate"},
};

} // namespace

void StatusPanel::create(DxContext *context, const QFont &dialogFont)
{
    // One line and one font serve every stroke and text; colours and formats are set at each use.
    CreateDxLine(line_, context, 1.0f, CLEAR);
    CreateDxFont(font_, dialogFont);
}

// Offset from 1520 for the bar, 0 outside 850..2150: 1900 gives 380, 860 gives -660 clamped to
// -650, and 2200 gives 0.
int StatusPanel::servoOffset(float us)
{
    if (us < 850.0f || us > 2150.0f)
        return 0;
    return std::clamp(static_cast<int>(us - 1520.0f), -650, 650);
}

StatusPanel::Content StatusPanel::compose(const TelemetryState &s, const LinkHealth &link) const
{
    Content c;
    // Same order as the tables, so index i of each Content array matches table entry i.
    for (std::size_t i = 0; i < std::size(MODE_BOXES); ++i)
        c.modes[i] = s.*(MODE_BOXES[i].flag);
    for (std::size_t i = 0; i < std::size(SERVO_BARS); ++i)
        c.servos[i] = servoOffset(s.*(SERVO_BARS[i].value));
    std::size_t n = 0;
    for (const Readout &r : READOUTS) {
        const float value = s.*(r.value);
        c.readouts[n++] =
            r.kind == WHOLE ? formatted(r.format, static_cast<int>(value)) : formatted(r.format, double(value));
    }
    // Appended after the table readouts; the drawing and speaking code takes them in this order.
    c.readouts[n++] = formatted(50, static_cast<int>(s.side_offset));
    c.readouts[n++] = text(s.position_valid ? 55 : 56);
    // The station's own measure of its link, beside the aircraft's report.
    const QByteArray quality = link.quality < 0 ? QByteArrayLiteral("--%") : QByteArray::number(link.quality) + '%';
    // TEXT_LINK_FIGURES gets the frame rate as a double and the quality as a string.
    c.link =
        QString::asprintf(text(TEXT_LINK_FIGURES).toUtf8().constData(), double(link.frameRate), quality.constData());
    c.stale = link.stale;
    // The generation makes a language change count as different content.
    c.language = LanguageTable::instance().generation();
    return c;
}

void StatusPanel::DrawStatusPanel(DxContext *context, QWidget *panel, const TelemetryState &s, const LinkHealth &link)
{
    if (!context || !context->hasDevice() || !panel)
        return;
    Content c = compose(s, link);
    // The panel size is part of the content, so a resize repaints; bottom is limited to the back
    // buffer's height.
    c.bottom = std::min(panel->height(), context->backBuffer.height());
    c.width = panel->width();
    if (panelValid_ && c == panel_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Only numbers changed when modes, staleness, language and size match the last paint; those
    // changes paint at once, but numbers wait READOUT_INTERVAL_MS after the last paint. A skipped
    // call leaves panel_ as it was, so the change still paints on a later call once the interval
    // has passed.
    const bool onlyNumbers = panelValid_ && c.modes == panel_.modes && c.stale == panel_.stale &&
                             c.language == panel_.language && c.bottom == panel_.bottom && c.width == panel_.width;
    if (onlyNumbers && now - panelDrawnAt_ < std::chrono::milliseconds(READOUT_INTERVAL_MS))
        return;
    // Stamped only when a paint actually happens.
    panelDrawnAt_ = now;
    const int bottom = c.bottom;
    // Old values stay readable but plainly old: grey, without the mode colours.
    constexpr std::uint32_t STALE = 0xFF707880;
    context->clearColour = 0xFF000000;
    {
        QPainter painter(&context->backBuffer);
        // Source composition replaces the pixels, alpha included, instead of blending over the old
        // picture.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(0, 0, panel->width(), bottom), Qt::black);
    }
    DrawFrameDx(ltrb(8, 220, 312, 316), context, line_, 1.0f, CLEAR, 0);
    font_.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    for (std::size_t i = 0; i < std::size(MODE_BOXES); ++i) {
        const ModeBox &m = MODE_BOXES[i];
        // Staleness overrides the mode state, so no box shows as set while the data is old.
        const std::uint32_t colour = c.stale ? STALE : c.modes[i] ? SET : CLEAR;
        DrawFrameDx(ltrb(m.l, m.t, m.r, m.b), context, line_, 1.0f, colour, 0);
        font_.colour = colour;
        DrawTextDx(font_, text(m.caption), context, panel, ltrb(m.l, m.t, m.r, m.b));
    }

    const std::uint32_t readoutColour = c.stale ? STALE : 0xF000C0F0;
    font_.colour = readoutColour;
    for (std::size_t i = 0; i < std::size(SERVO_BARS); ++i) {
        const ServoBar &bar = SERVO_BARS[i];
        const int d = c.servos[i];
        DxLine thick = line_;
        thick.width = 40.0f;
        thick.colour = c.stale ? STALE : 0xF00040FF;
        // The bar runs from y 362 by d × 40 / 500 px: 500 gives 40 px up, -650 gives 52 px down.
        DrawLineDx(QPointF(bar.x, 362), QPointF(bar.x, 362 - d * 40.0 / 500.0), context, panel, thick);
        DxLine centre = line_;
        DrawLineDx(QPointF(bar.x - 24, 362), QPointF(bar.x + 24, 362), context, panel, centre);
        // The caption shows 1520 + d, so an out-of-range input shows 1520 and a clamped one 870.
        DrawTextDx(font_, formatted(bar.caption, 1520 + d), context, panel, ltrb(bar.l, bar.t, bar.r, bar.b));
    }

    DrawFrameDx(ltrb(8, 416, 312, 656), context, line_, 1.0f, CLEAR, 0);
    DrawLineDx(QPointF(8, 512), QPointF(312, 512), context, panel, line_);
    DrawLineDx(QPointF(8, 576), QPointF(312, 576), context, panel, line_);
    DrawLineDx(QPointF(168, 416), QPointF(168, 656), context, panel, line_);
    font_.format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    // n continues past the table into the two appended readouts.
    std::size_t n = 0;
    for (const Readout &r : READOUTS)
        DrawTextDx(font_, c.readouts[n++], context, panel, ltrb(r.l, r.t, r.r, r.b));
    DrawTextDx(font_, c.readouts[n++], context, panel, ltrb(176, 480, 304, 496));
    DrawTextDx(font_, c.readouts[n++], context, panel, ltrb(176, 624, 304, 640));
    // The link's own figures are current even when the aircraft's are not.
    font_.colour = link.stale && link.portOpen ? 0xFFFF4040 : 0xF000C0F0;
    DrawTextDx(font_, c.link, context, panel, ltrb(32, 640, 304, 656));

    // Only the rows from 216 down are presented; a panel shorter than 216 gives an empty
    // rectangle.
    const QRect visible(0, 216, panel->width(), std::max(0, bottom - 216));
    DrawTexture(nullptr, &visible, context, panel, &visible, DX_PRESENT);
    // Speaks after presenting, from the same Content; panel_ then becomes the base for the next
    // comparison.
    speak(panel, c);
    panel_ = c;
    panelValid_ = true;
    ++panelPaints;
}

void StatusPanel::speak(QWidget *panel, const Content &c)
{
    // The same words as painted, where they are painted.
    for (std::size_t i = 0; i < std::size(MODE_BOXES); ++i) {
        const ModeBox &m = MODE_BOXES[i];
        SpokenText *box = SpokenText::on(panel, QLatin1String(m.key), ltrb(m.l, m.t, m.r, m.b));
        box->say(text(m.caption));
        // The box says its caption and carries the mode state in its flag, 1 set and 0 clear, as
        // composed, stale or not.
        box->setFlag(c.modes[i] ? 1 : 0);
    }
    for (std::size_t i = 0; i < std::size(SERVO_BARS); ++i) {
        const ServoBar &bar = SERVO_BARS[i];
        SpokenText::on(panel, QLatin1String(bar.key), ltrb(bar.l, bar.t, bar.r, bar.b))
            ->say(formatted(bar.caption, 1520 + c.servos[i]));
    }
    std::size_t n = 0;
    for (const Readout &r : READOUTS)
        SpokenText::on(panel, QLatin1String(r.key), ltrb(r.l, r.t, r.r, r.b))->say(c.readouts[n++]);
    // Indices 16 and 17, in the order compose appended them.
    SpokenText::on(panel, QStringLiteral("side_offset"), ltrb(176, 480, 304, 496))->say(c.readouts[n++]);
    SpokenText::on(panel, QStringLiteral("position_valid"), ltrb(176, 624, 304, 640))->say(c.readouts[n++]);
    SpokenText::on(panel, QStringLiteral("link"), ltrb(32, 640, 304, 656))->say(c.link);
}

QString StatusPanel::messageAge(double seconds)
{
    // Truncated seconds: under a minute they go to TEXT_AGE_SECONDS, else whole minutes to
    // TEXT_AGE_MINUTES, so 59.9 gives 59 and 125 gives 2.
    const int whole = static_cast<int>(seconds);
    return whole < 60 ? formatted(TEXT_AGE_SECONDS, whole) : formatted(TEXT_AGE_MINUTES, whole / 60);
}

void StatusPanel::DrawStatusStrip(DxContext *context, QWidget *window, const DxTexture &background,
                                  const TelemetryState &s, const StripValues &v, bool force)
{
    if (!context || !context->hasDevice() || !window)
        return;
    // Counts every call, painted or not; stripPaints counts only paints.
    ++stripDraws;
    Strip strip;
    if (v.haveScale)
        strip.scale = formatDistance(QStringLiteral("%.4fm"), v.scaleMetres);
    strip.clock = QString::asprintf(text(57).toUtf8().constData(), s.clock_hour, s.clock_minute, s.clock_second,
                                    s.clock_month, s.clock_day, s.clock_year);
    strip.mouse = QString::asprintf(text(58).toUtf8().constData(), v.mouseLatitude, v.mouseLongitude);
    // A message counts as old from FRESH_SECONDS on; its age text then becomes part of the Strip,
    // so the strip repaints whenever that text changes.
    strip.oldMessage = !v.statusMessage.isEmpty() && v.statusAge >= FRESH_SECONDS;
    strip.message = strip.oldMessage ? v.statusMessage + QLatin1Char(' ') + messageAge(v.statusAge) : v.statusMessage;
    strip.language = LanguageTable::instance().generation();
    strip.right = window->width();
    // force repaints even an unchanged strip.
    if (stripValid_ && !force && strip == strip_)
        return;
    const int right = strip.right;
    const QRect stripRect = ltrb(318, 0, right, 24);
    // The strip's background is copied back first, since the texts are drawn over whatever is
    // already there.
    if (background.loaded())
        DrawTexture(&background, &stripRect, context, window, &stripRect, DX_DRAW);
    font_.colour = 0xF000C0F0;
    font_.format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    DxLine tick = line_;
    tick.colour = 0xF000C0F0;
    if (v.haveScale)
        DrawTextDx(font_, strip.scale, context, window, ltrb(330, 4, 550, 20));
    for (int x : {320, 560, 800})
        DrawLineDx(QPointF(x, 0), QPointF(x, 24), context, window, tick);
    // The clock box is cleared again because the scale text's box, 330..550, runs under it; the
    // spoken scale label stops at 425.
    const QRect clock = ltrb(425, 4, 555, 20);
    if (background.loaded())
        DrawTexture(&background, &clock, context, window, &clock, DX_DRAW);
    DrawTextDx(font_, strip.clock, context, window, clock);
    DrawTextDx(font_, strip.mouse, context, window, ltrb(570, 4, 810, 20));
    font_.colour = strip.oldMessage ? OLD_MESSAGE : 0xF000C0F0;
    DrawTextDx(font_, strip.message, context, window, ltrb(810, 4, right, 20));
    DrawTexture(nullptr, &stripRect, context, window, &stripRect, DX_PRESENT);
    SpokenText::on(window, QStringLiteral("map_scale"), ltrb(330, 4, 425, 20))->say(strip.scale);
    SpokenText::on(window, QStringLiteral("vehicle_clock"), clock)->say(strip.clock);
    SpokenText::on(window, QStringLiteral("mouse_position"), ltrb(570, 4, 810, 20))->say(strip.mouse);
    // The operator's status line: a command's outcome is announced as it comes.
    SpokenText *message = SpokenText::on(window, QStringLiteral("status_message"), {}, SpokenText::STATUS);
    message->setGeometry(ltrb(810, 4, std::max(right, 811), 20));
    message->say(v.statusMessage); // its age, ticking on, would announce it again every second
    strip_ = strip;
    stripValid_ = true;
    ++stripPaints;
}
