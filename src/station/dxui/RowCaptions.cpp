/*
 * Gives accessible names to the page controls that lack a caption, or that share one, from a fixed
 * table built on first use. Each entry names one control on one page and says where its name comes
 * from. That is either another control's caption (a label's text, a button's text or a group's
 * title) or an operator text fetched by number through the caller's function. A suffix, and then
 * the control's own caption, may follow. nameByRow walks the whole table for one page, skips
 * entries of other pages and controls the page lacks, and sets each name.
 */
#include "RowCaptions.h"

#include "CDlgDx.h"
#include "controls/ControlIds.h"
#include "text/LanguageTable.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace {

// Tries a label, then a button, then a group box. Any other widget, or a null pointer, gives an
// empty string, because qobject_cast of null yields null.
QString captionOf(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (auto *group = qobject_cast<const QGroupBox *>(w))
        return group->title();
    return {};
}

std::vector<RowCaption> makeTable()
{
    // These controls have no captioned neighbour, so their entries use an operator text number
    // with captionFrom 0.
    std::vector<RowCaption> t = {
        {PAGE_CONTROL, ControlPage::PortList, 0, TEXT_PORT_NAME, nullptr, false},
        {PAGE_CONTROL, ControlPage::BaudList, 0, TEXT_BAUD_NAME, nullptr, false},
        {PAGE_CONTROL, ControlPage::ReplaySpeedList, 0, TEXT_REPLAY_INTERVAL_NAME, nullptr, false},
        {PAGE_CONTROL, ControlPage::ReplaySlider, 0, TEXT_REPLAY_INTERVAL_NAME, nullptr, false},
        {PAGE_CONTROL, ControlPage::ReplayProgress, 0, TEXT_REPLAY_PROGRESS_NAME, nullptr, false},
    };
    using namespace Param1Page;
    struct Row {
        int label, edit, set;
    };
    const Row rows[] = {
        {TargetSpeedLabel, TargetSpeedEdit, SetTargetSpeed},
        {TargetAltitudeLabel, TargetAltitudeEdit, SetTargetAltitude},
        {CircleRadiusLabel, CircleRadiusEdit, SetCircleRadius},
        {PhotoIntervalLabel, PhotoIntervalEdit, SetPhotoInterval},
        {CruiseThrottleLabel, CruiseThrottleEdit, SetCruiseThrottle},
        {PhotoDelayLabel, PhotoDelayEdit, SetPhotoDelay},
        {TakeoffPitchLabel, TakeoffPitchEdit, SetTakeoffPitch},
        {TakeoffSpeedLabel, TakeoffSpeedEdit, SetTakeoffSpeed},
        {TakeoffThrottleLabel, TakeoffThrottleEdit, SetTakeoffThrottle},
    };
    // Each row adds two entries: the edit, named by the row's label, and the Set button, named by
    // the label and then its own caption.
    for (const Row &r : rows) {
        t.push_back({PAGE_PARAM1, r.edit, r.label, 0, nullptr, false});
        t.push_back({PAGE_PARAM1, r.set, r.label, 0, nullptr, true});
    }
    struct Gains {
        int label, p, i, d, set;
    };
    const Gains gains[] = {
        {TurnLabel, TurnP, TurnI, TurnD, SetTurn},
        {AltitudeLabel, AltitudeP, AltitudeI, AltitudeD, SetAltitude},
        {ThrottleLabel, ThrottleP, ThrottleI, ThrottleD, SetThrottle},
        {RouteLabel, RouteP, RouteI, RouteD, SetRoute},
        {PitchLabel, PitchP, PitchI, PitchD, SetPitch},
        {RollLabel, RollP, RollI, RollD, SetRoll},
    };
    // A gain row adds four entries. On the turn row they become "Turn Ctrl P", "Turn Ctrl I",
    // "Turn Ctrl D" and "Turn Ctrl Set".
    for (const Gains &g : gains) {
        t.push_back({PAGE_PARAM1, g.p, g.label, 0, "P", false});
        t.push_back({PAGE_PARAM1, g.i, g.label, 0, "I", false});
        t.push_back({PAGE_PARAM1, g.d, g.label, 0, "D", false});
        t.push_back({PAGE_PARAM1, g.set, g.label, 0, nullptr, true});
    }
    using namespace Param2Page;
    // Pairs are (control, naming control). The rate and installation combos take the caption of
    // the button beside them, and the mix list takes its group's title.
    const std::pair<int, int> named[] = {
        {ReverseAileron, ReverseAileronLabel},   {ReverseRudder, ReverseRudderLabel},
        {ReverseElevator, ReverseElevatorLabel}, {ReverseParachute, ReverseParachuteLabel},
        {ReverseThrottle, ReverseThrottleLabel}, {ReversePhoto, ReversePhotoLabel},
        {TelemetryRateList, TelemetryRate},      {RcRateList, RcRate},
        {InstallationList, Installation},        {MixList, MixGroup},
    };
    for (const auto &[control, from] : named)
        t.push_back({PAGE_PARAM2, control, from, 0, nullptr, false});
    using namespace RoutePage;
    t.push_back({PAGE_ROUTE, WaypointList, 0, TEXT_WAYPOINT_LIST_NAME, nullptr, false});
    // clang-format off
    const std::pair<int, int> routeEdits[] = {
        {LatEdit, LatLabel}, {LonEdit, LonLabel}, {AltEdit, AltLabel},
        {LineSpacingEdit, LineSpacingLabel}, {DisBufferEdit, DisBufferLabel},
    };
    // clang-format on
    for (const auto &[control, from] : routeEdits)
        t.push_back({PAGE_ROUTE, control, from, 0, nullptr, false});
    return t;
}

} // namespace

const std::vector<RowCaption> &rowCaptions()
{
    static const std::vector<RowCaption> table = makeTable();
    return table;
}

void nameByRow(CDlgDx *page, const std::function<QString(int)> &text)
{
    if (!page)
        return;
    for (const RowCaption &r : rowCaptions()) {
        // Only PAGE_CONTROL, PAGE_PARAM1, PAGE_PARAM2 and PAGE_ROUTE appear in the table, so a
        // page with any other template id gets no names.
        if (r.page != page->templateId())
            continue;
        QWidget *control = page->control(r.control);
        if (!control)
            continue;
        // captionFrom comes first; without it, an empty text function gives an empty name.
        // Trimming happens before any suffix is added, so "Pitch Stability " becomes "Pitch
        // Stability P" rather than having two spaces, and " PHO REV" loses its leading space.
        QString name = r.captionFrom ? captionOf(page->control(r.captionFrom)) : text ? text(r.textNumber) : QString();
        name = name.trimmed();
        if (r.suffix)
            name += QLatin1Char(' ') + QLatin1String(r.suffix);
        if (r.ownCaption)
            name += QLatin1Char(' ') + captionOf(control);
        control->setAccessibleName(name);
    }
}
