/*
 * Draws the flight display into the back buffer around its centre and presents the 320 x 216
 * window around it, once per tick. DrawFlightDisplay first moves the shown angles and tape values
 * a bounded step toward the telemetry. It then gathers everything the picture depends on into a
 * Look and repaints only when that differs from the last one drawn. The tapes come from tapeMarks
 * through DrawTape; the warnings come from shownWarnings and pulse through warningAlpha, which
 * stepWarningPulse moves each tick while one pulses. speak mirrors the readouts and warnings into
 * SpokenText labels on the surface before the picture is drawn.
 */
#include "FlightDisplay.h"

#include "InstrumentText.h"

#include "dxui/SpokenText.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace instruments;

namespace {

constexpr float PI = 3.14159265358979f;
constexpr int CX = FlightDisplay::CENTRE, CY = FlightDisplay::CENTRE;

// Adds or takes off one full turn, so an error within three half turns of zero lands in -π..π and
// the sweep goes the short way: shown 0.1 rad toward 350° (6.109 rad) gives 6.009 - 2π = -0.274.
float wrapped(float error)
{
    if (error > PI)
        error -= 2 * PI;
    if (error < -PI)
        error += 2 * PI;
    return error;
}

// Zero counts as negative; the callers only ask once the error passes a threshold, so a zero error
// never gets here.
float sign(float v) { return v > 0 ? 1.0f : -1.0f; }

} // namespace

void FlightDisplay::create(DxContext *context, const QFont &dialogFont)
{
    LoadTexture(compass_, context, 139);
    compass_.pivotX = compass_.pivotY = 512;
    LoadTexture(horizon_, context, 141);
    horizon_.pivotX = horizon_.pivotY = 512;
    LoadTexture(speedMarker_, context, 156);
    LoadTexture(altitudeMarker_, context, 157);
    CreateDxLine(line_, context, 16.0f, 0xF00040CF);
    CreateDxFont(labelFont_, dialogFont);
    labelFont_.colour = 0xF0FFFFFF;
    QFont warning = dialogFont;
    warning.setPixelSize(42);
    warning.setWeight(QFont::Bold);
    CreateDxFont(warningFont_, warning);
    warningFont_.format = DT_CENTER | DT_VCENTER;
    warningFont_.colour = 0xFFFF0000;
}

// Steps 0.06 rad per tick while more than 1 rad away, then 0.03 rad while more than 0.03 rad away,
// then lands exactly on the target: from 0 toward 90° (1.571 rad) the first tick gives 0.06. The
// target is returned as given, not wrapped, so the next error is again measured through wrapped.
float FlightDisplay::smoothHeadingOrRoll(float shown, float targetDegrees)
{
    const float target = targetDegrees * PI / 180.0f;
    const float error = wrapped(target - shown);
    if (std::fabs(error) > 1.0f)
        return shown + 0.06f * sign(error);
    if (std::fabs(error) > 0.03f)
        return shown + 0.03f * sign(error);
    return target;
}

float FlightDisplay::smoothPitch(float shown, float targetDegrees)
{
    const float target = targetDegrees * PI / 180.0f;
    const float error = wrapped(target - shown);
    if (std::fabs(error) > 1.0f)
        return shown + 0.04f * sign(error);
    if (std::fabs(error) > 0.02f)
        return shown + 0.02f * sign(error);
    return target;
}

// Integer form for the tapes: the current value is truncated, and the tick moves 5 units when more
// than 80 away, 3 when more than 40, 1 when more than 1, and snaps within 1. From 0 toward 100.7:
// d = 100, so +4 and then +1 gives 5.
int FlightDisplay::smoothTape(int shown, float current)
{
    const int value = static_cast<int>(current);
    const int d = value - shown;
    // A zero d gives -1, but then no step is taken and the value itself is returned.
    const int s = d > 0 ? 1 : -1;
    if (std::abs(d) > 80)
        shown += 4 * s;
    else if (std::abs(d) > 40)
        shown += 2 * s;
    // The extra 4 or 2 add to this unit step; all are chosen from the old d, so a step of 5 or 3
    // never passes a target more than 80 or 40 away.
    if (std::abs(d) > 1)
        return shown + s;
    return value;
}

// Pixel offset of a target marker from the tape centre, at 4 px per whole unit with both values
// truncated first, clamped to the tape's ±80 px: target 120 at 100 gives 80, and at 150 it would
// give 200 and stays 80. Positive puts the marker above centre.
int FlightDisplay::markerOffset(float target, float current)
{
    const int offset = (static_cast<int>(target) - static_cast<int>(current)) * 4;
    return std::clamp(offset, -80, 80);
}

// Radians to degrees at 3 px a degree, truncated: 10° (0.1745 rad) gives 30, which moves the
// horizon 30 px down.
int FlightDisplay::pitchOffset(float shownPitch) { return static_cast<int>(shownPitch * 180.0f / PI * 3.0f); }

// The tape runs 4 px per unit for r 160 px high (step 40, perUnit 4), with higher values upward
// and the shown value at the middle height. For v = 25 at top 0: offset 180, phase 20, first 40,
// so labels 40, 30, 20, 10 fall at 20, 60, 100, 140 and 25 lands at 80, with half ticks between
// them and one at the top.
std::vector<FlightDisplay::TapeMark> FlightDisplay::tapeMarks(int v, QRect r)
{
    const int top = r.y(), bottom = r.y() + r.height();
    const int step = r.height() / 4; // between labelled ticks, 10 units apart
    const int perUnit = r.height() / 40;
    // The two cases pair with v / 10 truncating toward zero in first: for v = -5, offset -20,
    // phase top - 20 and first 20 put label 0 at top + 60 and -10 at top + 100, which again
    // centres -5.
    const int offset = v >= 0 ? (v + 20) * perUnit : v * perUnit;
    const int phase = top + offset % step; // the remainder keeps the offset's sign
    const int first = (v / 10 + 2) * 10;
    std::vector<TapeMark> marks;
    // A half tick above the first labelled one, only when the offset is past half a step and that
    // height lies inside r.
    if (offset > step / 2 && phase - step / 2 >= top && phase - step / 2 <= bottom)
        marks.push_back({phase - step / 2.0f, false, 0});
    for (int i = 0; i <= 5; ++i) {
        const int y = phase + i * step;
        // Ticks come in increasing height, so the first one past the bottom ends the list; those
        // above top are skipped.
        if (y > bottom)
            break;
        if (y >= top)
            marks.push_back({float(y), true, first - 10 * i});
        const float half = phase + (i + 0.5f) * step;
        if (half >= top) {
            if (half > bottom)
                break;
            marks.push_back({half, false, 0});
        }
    }
    return marks;
}

// Draws the spine on the edge facing the centre (right for side 1, left for side 0), labelled
// ticks across the full width, half ticks to the middle, and labels 64 px wide and 16 px high
// centred on their tick outside the tape.
void FlightDisplay::DrawTape(DxContext *context, DxLine &line, DxFont &font, int v, QRect r, int side)
{
    const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
    const int xSpine = side == 1 ? right : left;
    const int xFar = side == 1 ? left : right;
    const float halfFar = xFar + (xSpine - xFar) / 2.0f; // half ticks reach half way
    DrawLineDx(QPointF(xSpine, top), QPointF(xSpine, bottom), context, nullptr, line);

    // The font is shared with the other labels, so its format and colour are borrowed for the tape
    // labels and restored at the end.
    const std::uint32_t savedFormat = font.format, savedColour = font.colour;
    font.colour = line.colour;
    font.format = side == 1 ? DT_RIGHT : DT_LEFT;
    const int labelLeft = side == 1 ? left - 68 : right + 4;
    for (const TapeMark &mark : tapeMarks(v, r)) {
        DrawLineDx(QPointF(xSpine, mark.y), QPointF(mark.labelled ? xFar : halfFar, mark.y), context, nullptr, line);
        if (mark.labelled) {
            const int y = static_cast<int>(mark.y);
            DrawTextDx(font, QString::number(mark.label), context, nullptr,
                       ltrb(labelLeft, y - 8, labelLeft + 64, y + 8));
        }
    }
    font.format = savedFormat;
    font.colour = savedColour;
}

FlightDisplay::Warnings FlightDisplay::shownWarnings(const TelemetryState &s, bool showErrors, const LinkHealth &link)
{
    // A link that is open but silent is lost, and pulses; a closed one is
    // simply not there, and stays still.
    Warnings w;
    // Not stale gives no link warning whatever the port state; stale gives TEXT_LINK_LOST with the
    // port open and TEXT_NO_LINK with it closed.
    w.link = !link.stale ? 0 : link.portOpen ? TEXT_LINK_LOST : TEXT_NO_LINK;
    // Keeps only the low four alarm bits, the ones speak and warnings have texts for: flags 0x13
    // give 0x3. Gives none while stale or when showErrors is off.
    w.alarms = showErrors && !link.stale ? s.alarm_flags & 0xFu : 0u;
    return w;
}

void FlightDisplay::DrawFlightDisplay(DxContext *context, QWidget *surface, const TelemetryState &s, bool showErrors,
                                      const LinkHealth &link)
{
    // Without a device or the loaded horizon texture nothing happens, and the smoothed values do
    // not move either.
    if (!context || !context->hasDevice() || !created())
        return;
    // Smoothing runs on every drawing tick before the comparison, so the sweep continues even on
    // ticks that repaint nothing.
    shownHeading = smoothHeadingOrRoll(shownHeading, s.heading);
    shownRoll = smoothHeadingOrRoll(shownRoll, s.roll);
    shownPitch = smoothPitch(shownPitch, s.pitch);
    shownSpeed = smoothTape(shownSpeed, s.gps_speed);
    shownAltitude = smoothTape(shownAltitude, s.altitude);
    speedBugOffset = markerOffset(s.target_speed, s.gps_speed);
    altitudeBugOffset = markerOffset(s.target_altitude, s.altitude);

    const Warnings shown = shownWarnings(s, showErrors, link);
    const int warning = shown.link;
    const std::uint32_t alarms = shown.alarms;
    // Only a lost link or shown alarms pulse; TEXT_NO_LINK stands still.
    const bool pulsing = alarms != 0 || warning == TEXT_LINK_LOST;
    // The alpha enters the Look only while pulsing, so a still picture is not redrawn for it; the
    // language generation makes a language change redraw.
    const Look look {shownHeading,
                     shownRoll,
                     shownPitch,
                     shownSpeed,
                     shownAltitude,
                     speedBugOffset,
                     altitudeBugOffset,
                     s.heading,
                     s.pitch,
                     s.roll,
                     s.target_speed,
                     s.target_altitude,
                     s.gps_speed,
                     s.altitude,
                     alarms,
                     warning,
                     pulsing ? warningAlpha : 0,
                     LanguageTable::instance().generation()};
    // While pulsing the alpha still steps here, so the next tick's Look differs and the warning
    // keeps fading in and out.
    if (drawnValid_ && look == drawn_) {
        if (pulsing)
            stepWarningPulse();
        return;
    }
    // Spoken labels are updated only when the picture changes, and from the same values.
    speak(surface, s, alarms, warning);

    // Only the 320 x 216 around the centre is shown: draw nothing else.
    const QRect source = ltrb(CX - 160, CY - 108, CX + 160, CY + 108);
    // Drawing is clipped to the shown rectangle until the clip is cleared before presenting.
    context->clip = source;
    // The card turns by minus the heading, and the horizon by the roll.
    compass_.angle = -shownHeading;
    horizon_.angle = shownRoll;
    const int pitch = pitchOffset(shownPitch);

    // The whole 1024 x 1024 horizon texture is centred on the display centre, moved down by the
    // pitch offset.
    const QRect horizonRect = ltrb(CX - 512, CY + pitch - 512, CX + 512, CY + pitch + 512);
    const QRect whole(0, 0, 1024, 1024);
    DrawTexture(&horizon_, &horizonRect, context, surface, &whole, DX_DRAW);
    const QRect compassRect = ltrb(CX - 84, CY - 84, CX + 84, CY + 84);
    DrawTexture(&compass_, &compassRect, context, surface, nullptr, DX_DRAW);

    // line_ is shared by every stroke and keeps its state between ticks, so its width and colour
    // are set before each group instead of relying on create's or the last draw's values.
    line_.width = 1.0f;
    line_.colour = 0xF0FFFFFF;
    // Markers are 32 px high, centred at CY minus their bug offset beside their tapes; the
    // altitude tape (side 0) sits right of centre and the speed tape (side 1) left.
    const QRect altitudeMarker = ltrb(CX + 96, CY - altitudeBugOffset - 16, CX + 144, CY - altitudeBugOffset + 16);
    DrawTexture(&altitudeMarker_, &altitudeMarker, context, surface, nullptr, DX_DRAW);
    DrawTape(context, line_, labelFont_, shownAltitude, ltrb(CX + 96, CY - 80, CX + 112, CY + 80), 0);
    const QRect speedMarker = ltrb(CX - 144, CY - speedBugOffset - 16, CX - 96, CY - speedBugOffset + 16);
    DrawTexture(&speedMarker_, &speedMarker, context, surface, nullptr, DX_DRAW);
    DrawTape(context, line_, labelFont_, shownSpeed, ltrb(CX - 112, CY - 80, CX - 96, CY + 80), 1);

    // Heading readout.
    line_.colour = 0xFF000000;
    line_.width = 3.0f;
    DrawLineDx(QPointF(CX, CY - 104), QPointF(CX, CY - 84), context, surface, line_);
    DrawFrameDx(ltrb(CX - 24, CY - 108, CX + 24, CY - 92), context, line_, 1.0f, 0x00FFFFFF, 0xFF000000);
    labelFont_.format = DT_CENTER | DT_VCENTER;
    labelFont_.colour = 0xF0FFFFFF;
    DrawTextDx(labelFont_, QString::asprintf("%.2f", s.heading), context, surface,
               ltrb(CX - 24, CY - 108, CX + 24, CY - 92));

    // Labels.
    labelFont_.format = DT_LEFT;
    DrawTextDx(labelFont_, text(14), context, surface, ltrb(CX - 144, CY + 88, CX - 16, CY + 104));
    DrawTextDx(labelFont_, text(15), context, surface, ltrb(CX + 96, CY + 88, CX + 224, CY + 104));
    // Formats 16 to 18 get a double (pitch, negated roll, target speed) and 19 an int (target
    // altitude), through the two formatted overloads.
    DrawTextDx(labelFont_, formatted(16, double(s.pitch)), context, surface, ltrb(CX - 64, CY + 88, CX + 64, CY + 104));
    DrawTextDx(labelFont_, formatted(17, double(-s.roll)), context, surface,
               ltrb(CX + 16, CY + 88, CX + 144, CY + 104));
    DrawTextDx(labelFont_, formatted(18, double(s.target_speed)), context, surface,
               ltrb(CX - 160, CY - 104, CX - 32, CY - 88));
    DrawTextDx(labelFont_, formatted(19, static_cast<int>(s.target_altitude)), context, surface,
               ltrb(CX + 60, CY - 104, CX + 188, CY - 88));

    // Speed and altitude readouts.
    DrawLineDx(QPointF(CX - 152, CY), QPointF(CX - 104, CY), context, surface, line_);
    DrawFrameDx(ltrb(CX - 152, CY - 8, CX - 112, CY + 8), context, line_, 1.0f, 0x00FFFFFF, 0xFF000000);
    DrawTextDx(labelFont_, QString::asprintf("%.1f", s.gps_speed), context, surface,
               ltrb(CX - 152, CY - 8, CX - 112, CY + 8));
    // Right-aligned from here on, for the altitude readout.
    labelFont_.format = DT_RIGHT;
    DrawLineDx(QPointF(CX + 104, CY), QPointF(CX + 152, CY), context, surface, line_);
    DrawFrameDx(ltrb(CX + 112, CY - 8, CX + 152, CY + 8), context, line_, 1.0f, 0x00FFFFFF, 0xFF000000);
    DrawTextDx(labelFont_, QString::asprintf("%.1f", s.altitude), context, surface,
               ltrb(CX + 112, CY - 8, CX + 152, CY + 8));

    // A link warning excludes the alarms: shownWarnings clears them while stale, so the else
    // serves only a live link.
    if (warning) {
        // Stale: the last picture, dimmed, under the warning.
        QPainter painter(&context->backBuffer);
        // Translucent black over the whole shown rectangle, painted with QPainter straight into
        // the back buffer.
        painter.fillRect(source, QColor(0, 0, 0, 150));
        painter.end();
        linkWarning(context, surface, warning, pulsing);
    } else if (alarms) {
        warnings(context, surface, alarms);
    }
    // Stepped after drawing, so this picture keeps the alpha recorded in its Look.
    if (pulsing)
        stepWarningPulse();

    // The clip is cleared so that presenting copies the source rectangle to the window's top left.
    context->clip = QRect();
    const QRect destination(0, 0, WIDTH, HEIGHT);
    DrawTexture(nullptr, &destination, context, surface, &source, DX_PRESENT);
    // Recorded only after a full draw; invalidate() clears drawnValid_ to force the next one.
    drawn_ = look;
    drawnValid_ = true;
    ++draws_;
}

void FlightDisplay::speak(QWidget *surface, const TelemetryState &s, std::uint32_t alarms, int warning)
{
    if (!surface)
        return;
    // Places on the surface: the back buffer's rectangles less the corner shown.
    auto at = [](int l, int t, int r, int b) { return ltrb(l, t, r, b).translated(160 - CX, 108 - CY); };
    struct Said {
        const char *key;
        QRect place;
        QString text;
    };
    // The heading is spoken through its own text format, not the painted %.2f; speed and altitude
    // are spoken after their tape captions.
    const QByteArray headingFormat = LanguageTable::instance().text(TEXT_HEADING_READOUT).toUtf8();
    const Said readouts[] = {
        {"heading", at(CX - 24, CY - 108, CX + 24, CY - 92),
         QString::asprintf(headingFormat.constData(), double(s.heading))},
        {"gps_speed", at(CX - 152, CY - 8, CX - 112, CY + 8),
         text(14) + QLatin1Char(' ') + QString::asprintf("%.1f", s.gps_speed)},
        {"altitude", at(CX + 112, CY - 8, CX + 152, CY + 8),
         text(15) + QLatin1Char(' ') + QString::asprintf("%.1f", s.altitude)},
        {"pitch", at(CX - 64, CY + 88, CX + 16, CY + 104), formatted(16, double(s.pitch))},
        {"roll", at(CX + 16, CY + 88, CX + 96, CY + 104), formatted(17, double(-s.roll))},
        {"target_speed", at(CX - 160, CY - 104, CX - 32, CY - 88), formatted(18, double(s.target_speed))},
        {"target_altitude", at(CX + 60, CY - 104, CX + 160, CY - 88),
         formatted(19, static_cast<int>(s.target_altitude))},
    };
    // on() finds the label by its key or makes it over the place, so the same widgets are reused
    // tick after tick.
    for (const Said &r : readouts)
        SpokenText::on(surface, QLatin1String(r.key), r.place)->say(r.text);
    // The warnings as they show, one line: nothing when none shows.
    struct Warning {
        std::uint32_t bit;
        int text, more; // the attitude warning is drawn in two lines
    };
    // The alarm bits in the order spoken, with the texts warnings() paints; bit 4's two lines are
    // joined into one phrase.
    constexpr Warning WARNINGS[] = {{1u, 20, 0}, {2u, 21, 0}, {4u, 22, 23}, {8u, 24, 0}};
    QStringList shown;
    // The link warning comes first, then each set bit in bit order.
    if (warning)
        shown << text(warning);
    for (const Warning &w : WARNINGS)
        if (alarms & w.bit)
            shown << (w.more ? text(w.text).trimmed() + QLatin1Char(' ') + text(w.more).trimmed() : text(w.text));
    // Joined with ". "; with nothing shown the label says an empty text.
    SpokenText::on(surface, QStringLiteral("warnings"), QRect(0, 0, WIDTH, HEIGHT), SpokenText::ALARM)
        ->say(shown.join(QStringLiteral(". ")));
}

void FlightDisplay::warnings(DxContext *context, QWidget *surface, std::uint32_t alarms)
{
    // The pulse's alpha goes into the colour's top byte.
    warningFont_.colour = (static_cast<std::uint32_t>(warningAlpha) << 24) | 0xFF0000;
    // The 216 px window is split into four 54 px bands for bits 1, 2 and 8; bit 4 takes two lines
    // across the middle.
    if (alarms & 1u)
        DrawTextDx(warningFont_, text(20), context, surface, ltrb(CX - 160, CY - 108, CX + 160, CY - 54));
    if (alarms & 2u)
        DrawTextDx(warningFont_, text(21), context, surface, ltrb(CX - 160, CY - 54, CX + 160, CY));
    if (alarms & 4u) {
        DrawTextDx(warningFont_, text(22), context, surface, ltrb(CX - 160, CY - 8, CX + 160, CY + 27));
        // The second line of bit 4 is top-aligned in its box; the format is restored below, before
        // bit 8 and for the next call.
        warningFont_.format = DT_CENTER;
        DrawTextDx(warningFont_, text(23), context, surface, ltrb(CX - 160, CY + 16, CX + 160, CY + 62));
    }
    warningFont_.format = DT_CENTER | DT_VCENTER;
    if (alarms & 8u)
        DrawTextDx(warningFont_, text(24), context, surface, ltrb(CX - 160, CY + 54, CX + 160, CY + 108));
}

void FlightDisplay::linkWarning(DxContext *context, QWidget *surface, int textNumber, bool pulsing)
{
    // On a dark band, so it reads over any attitude. A lost link pulses red
    // and never fades below legible, so that a glance finds it; a link not
    // opened is no alarm, and stands still in amber.
    const QRect band = ltrb(CX - 160, CY - 30, CX + 160, CY + 30);
    // A band 60 px high across the centre, painted into the back buffer before the text.
    QPainter painter(&context->backBuffer);
    painter.fillRect(band, QColor(0, 0, 0, 190));
    painter.end();
    // While pulsing, the pulse's alpha floored at 160 goes in the top byte; otherwise a fixed,
    // fully opaque colour.
    warningFont_.colour =
        pulsing ? (static_cast<std::uint32_t>(std::max(warningAlpha, 160)) << 24) | 0xFF3030 : 0xFFFFB000;
    warningFont_.format = DT_CENTER | DT_VCENTER;
    DrawTextDx(warningFont_, text(textNumber), context, surface, band);
}

// Moves 4 per call and bounces: from 255 fading it reaches 0 after 64 calls (255 - 256 clamps to
// 0), then climbs back, about 128 calls a cycle. The first call from the initial 255 while rising
// clamps and turns to fading.
void FlightDisplay::stepWarningPulse()
{
    warningAlpha += warningFading ? -4 : 4;
    if (warningAlpha > 255) {
        warningAlpha = 255;
        warningFading = true;
    } else if (warningAlpha < 0) {
        warningAlpha = 0;
        warningFading = false;
    }
}
