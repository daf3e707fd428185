// The settings applied to the controls at start-up and collected from them
// at close, and the switch between the two languages.
#include "CMapDlg.h"

#include "dxui/CButtonDx.h"
#include "dxui/CDlgDx.h"
#include "dxui/CDlgTools.h"
#include "link/PortMap.h"
#include "map/CTerrovaApp.h"
#include "text/LanguageTable.h"
#include "terrova/MapWidget.h"
#include "PortList.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QTabBar>

namespace {

// Lists that keep a setting: field, page, control.
struct ListSetting {
    // The setting holds the list's selected row index; collectSettings writes the combo's current
    // index back unchanged.
    Settings::Field field;
    int page, id;
};
// (The port list keeps its port number instead: its entries are the ports
// that exist, not COM1 to COM9.)
constexpr ListSetting LISTS[] = {
    {Settings::Baud, PAGE_CONTROL, ControlPage::BaudList},
    {Settings::ReplaySpeed, PAGE_CONTROL, ControlPage::ReplaySpeedList},
    {Settings::TelemetryRate, PAGE_PARAM2, Param2Page::TelemetryRateList},
    {Settings::RCRate, PAGE_PARAM2, Param2Page::RcRateList},
    {Settings::InstSetting, PAGE_PARAM2, Param2Page::InstallationList},
    {Settings::MixControl, PAGE_PARAM2, Param2Page::MixList},
};
// Route page entries kept as whole numbers.
constexpr std::pair<Settings::Field, int> ENTRIES[] = {
    {Settings::Lat, RoutePage::LatEdit},
    {Settings::Lon, RoutePage::LonEdit},
    {Settings::Alti, RoutePage::AltEdit},
    {Settings::LineSpacing, RoutePage::LineSpacingEdit},
    {Settings::DisBuffer, RoutePage::DisBufferEdit},
};
// captionControl indexes this by window number minus one (window 1 is the Control page, window 5
// the Route page); SwitchLanguage indexes it by the shown page's position.
constexpr int PAGE_IDS[] = {PAGE_CONTROL, PAGE_TOOLS, PAGE_PARAM1, PAGE_PARAM2, PAGE_ROUTE};

} // namespace

// Pushes settings_ into the tool panel's controls: each list gets its stored row, the route edits
// get their numbers as text, the port list is rebuilt around the stored port, and the map receives
// the waypoint list. Without a panel it returns before touching anything.
void CMapDlg::applySettings()
{
    if (!tools_)
        return;
    for (const ListSetting &l : LISTS) {
        int index = settings_[l.field];
        // Baud only ever selects row 0 or row 1, so a stored 3 shows row 1 and is saved back as 1
        // at close.
        if (l.field == Settings::Baud)
            index = index == 0 ? 0 : 1; // any other value is the faster speed
        // A row outside the combo's range becomes -1, so nothing is selected; a control that is
        // not a combo box is skipped.
        if (auto *combo = qobject_cast<QComboBox *>(tools_->control(l.page, l.id)))
            combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    }
    // collectSettings reads these back from the same edits.
    for (const auto &[field, id] : ENTRIES)
        tools_->setControlText(PAGE_ROUTE, id, QString::number(settings_[field]));
    if (ports_) {
        // The port number is one more than the setting; none for what is no port.
        const int com = settings_[Settings::Com];
        // For example, setting 2 asks for COM3; a negative or too large setting passes 0, which
        // asks for no COM number.
        ports_->refresh(com >= 0 && com < serial::MAX_PORT ? com + 1 : 0);
    }
    // If the control is not a list widget, the cast yields null and that is what the map receives.
    if (map_)
        map_->setRouteList(qobject_cast<QListWidget *>(tools_->control(PAGE_ROUTE, RoutePage::WaypointList)));
}

// The reverse of applySettings. Language and sound are stored first, so they are kept even when
// there is no panel.
void CMapDlg::collectSettings()
{
    // A lit Language button stores 0 and an unlit one stores 1; SwitchLanguage loads Chinese when
    // the button is lit, so 0 records Chinese.
    settings_[Settings::Language] = topButton(MainWindow::Language)->lit ? 0 : 1;
    settings_[Settings::SoundON] = soundOn_ ? 1 : 0;
    if (!tools_)
        return;
    // A combo with nothing selected stores -1, which applySettings turns back into no selection.
    for (const ListSetting &l : LISTS)
        if (auto *combo = qobject_cast<QComboBox *>(tools_->control(l.page, l.id)))
            settings_[l.field] = combo->currentIndex();
    if (ports_)
        settings_[Settings::Com] = ports_->selectedPort() - 1;
    for (const auto &[field, id] : ENTRIES)
        settings_[field] = readWholeNumber(tools_->controlText(PAGE_ROUTE, id).left(31));
}

// Sets one caption from the language table. A control id of 0 always retitles the main window,
// whatever the window. Window 0 looks among the main window's direct children by objectName (the
// id in decimal); windows 1 to 5 are the panel's pages.
void CMapDlg::captionControl(int window, int controlId, const QString &caption)
{
    if (controlId == 0) {
        setWindowTitle(caption);
        return;
    }
    QWidget *w = nullptr;
    // A window above 5, or pages with no panel, leave w null, so the caption is dropped.
    if (window == 0)
        w = findChild<QWidget *>(QString::number(controlId), Qt::FindDirectChildrenOnly);
    else if (tools_ && window <= 5)
        w = tools_->control(PAGE_IDS[window - 1], controlId);
    if (!w)
        return; // a control this window does not have
    // CButtonDx is tested first because it is also a QAbstractButton, and its texture must be
    // redrawn to show the new text.
    if (auto *b = qobject_cast<CButtonDx *>(w)) {
        b->setText(caption);
        b->DrawButton();
    } else if (auto *check = qobject_cast<QAbstractButton *>(w)) {
        check->setText(caption);
    } else if (window > 0) {
        tools_->setControlText(PAGE_IDS[window - 1], controlId, caption);
    } else {
        // A main-window child that is not a button gets the caption as its window title.
        w->setWindowTitle(caption);
    }
}

// Flips the Language button first, so the button changes even without a panel. It then reloads
// every caption through captionControl, renames the panel's controls and tabs, refills the two
// word lists, and marks the two-state buttons so their next SetLit redraws.
void CMapDlg::SwitchLanguage()
{
    CButtonDx *language = topButton(MainWindow::Language);
    language->SetLit(!language->lit);
    if (!tools_)
        return;
    LanguageTable &table = LanguageTable::instance();
    table.LoadLanguageTable(
        0, language->lit ? LanguageTable::CHINESE : LanguageTable::ENGLISH,
        [this](int window, int id, const QString &caption) { captionControl(window, id, caption); });
    table.refreshStatusFormats();
    tools_->nameControls([&table](int n) { return table.text(n); });
    // Tab i takes text 84+i, so the third tab gets text 86; the loop stops at whichever is
    // smaller, PAGES or the real tab count.
    for (int i = 0; i < CDlgTools::PAGES && i < tools_->tabs()->count(); ++i)
        tools_->tabs()->setTabText(i, table.text(84 + i));
    if (auto *hide = tools_->findChild<QAbstractButton *>(QString::number(ToolPanel::Hide), Qt::FindDirectChildrenOnly))
        hide->setText(table.text(TEXT_HIDE));
    // The two lists whose entries are words keep their positions.
    const std::pair<int, int> lists[] = {{Param2Page::InstallationList, 89}, {Param2Page::MixList, 93}};
    // clear() drops the selection, so the row is saved and restored. The four texts from first on
    // (89 to 92 for installation) replace the entries in the same order; a saved -1 stays
    // unselected.
    for (const auto &[id, first] : lists)
        if (auto *combo = qobject_cast<QComboBox *>(tools_->control(PAGE_PARAM2, id))) {
            const int selected = combo->currentIndex();
            combo->clear();
            for (int k = first; k < first + 4; ++k)
                combo->addItem(table.text(k));
            combo->setCurrentIndex(selected);
        }
    // With forceRedraw set, CButtonDx::SetLit redraws and resets the text even when the lit state
    // has not changed, which lets these buttons take the new language's captions.
    for (int id : {ControlPage::AutoReturn, ControlPage::RouteLoop, ControlPage::RcSource, ControlPage::AutoPhoto,
                   ControlPage::PhotoTrigger, ControlPage::RcEnable})
        if (CButtonDx *b = tools_->button(PAGE_CONTROL, id))
            b->forceRedraw = true;
    topButton(MainWindow::ShowTools)->forceRedraw = true;
    // Only the page on show is repainted; shownPage is used as a position in PAGE_IDS.
    if (CDlgDx *shown = tools_->page(PAGE_IDS[tools_->shownPage()]))
        shown->update();
}
