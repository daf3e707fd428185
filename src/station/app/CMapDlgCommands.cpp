// The operator's commands: every button of the top strip and of the tool
// panel's pages ends here, with its control and page identifiers.
#include "CMapDlg.h"

#include "dxui/CButtonDx.h"
#include "wire/Protocol.h"
#include "dxui/CDlgTools.h"
#include "dxui/CDxException.h"
#include "dxui/CProgressCtrlDx.h"
#include "map/CTerrovaApp.h"
#include "text/LanguageTable.h"
#include "terrova/MapWidget.h"
#include "PortList.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// onControlPage swaps this marker for a real byte before anything is sent, so the marker itself
// never goes out on the link.
constexpr int ASK = -1; // 1 when the button is not lit, 0 when it is

// The Control page's command rows: control, code, argument, named by the
// caption of the state asked for (else by the button's caption).
struct CommandRow {
    // The id is matched against the pressed control, the code goes out as the first byte and the
    // argument as the second.
    int id, code, argument;
    // When true, sendCommand asks the button for caption -1 (the state asked for) instead of
    // caption 0.
    bool otherCaption;
};
using namespace wire::command;
// onControlPage searches this table before its switch, and the first row whose id matches is the
// one sent, so a control listed here never reaches the switch. Rows can share a code and differ
// only in argument: ReturnHome sends {AUTO_ACTION, 0} and CancelMode sends {AUTO_ACTION, 0xFF}.
constexpr CommandRow COMMAND_ROWS[] = {
    {ControlPage::ModeRc, CONTROL_MODE, 0, false},
    {ControlPage::ModeRpv, CONTROL_MODE, 1, false},
    {ControlPage::ModeNav, CONTROL_MODE, 2, false},
    {ControlPage::ClickPoint, NAV_MODE, 1, false},
    {ControlPage::PathNav, NAV_MODE, 2, false},
    {ControlPage::ReturnHome, AUTO_ACTION, 0, false},
    {ControlPage::Circle, AUTO_ACTION, 1, false},
    {ControlPage::AutoTakeoff, AUTO_ACTION, 2, false},
    {ControlPage::AutoLandHidden, AUTO_ACTION, 3, false},
    {ControlPage::CancelMode, AUTO_ACTION, 0xFF, false},
    {ControlPage::AutoLand, AUTO_LAND, ASK, true},
    {ControlPage::RouteLoop, ROUTE_LOOP, ASK, true},
    {ControlPage::TakePhoto, TAKE_PHOTO, 1, true},
    {ControlPage::AutoPhoto, AUTO_PHOTO, ASK, true},
    {ControlPage::PhotoTrigger, PHOTO_BY_DISTANCE, ASK, true},
    {ControlPage::AutoReturn, AUTO_RETURN, ASK, true},
    {ControlPage::RcEnable, RC_ENABLE, ASK, true},
    {ControlPage::RcSource, RC_SOURCE, ASK, true},
};

} // namespace

// The dialog can change the process's working directory, so it is put back afterwards. An empty
// string comes back when there is no dialog, when it is cancelled, or when the old directory
// cannot be restored, and callers treat that as doing nothing.
QString CMapDlg::chooseFile(const std::function<QString()> &dialog)
{
    const QString remembered = QDir::currentPath();
    const QString chosen = dialog ? dialog() : QString();
    if (chosen.isEmpty() || !QDir::setCurrent(remembered))
        return {};
    return chosen;
}

// With no map this throws before doing anything else. lastControl_ is recorded for every page,
// even one that is not handled.
platform::LResult CMapDlg::OnCommand(int controlId, int pageId)
{
    if (!map_)
        throw CDxException(LanguageTable::instance().text(3));
    lastControl_ = controlId;
    switch (pageId) {
    case PAGE_MAIN:
        return onTopStrip(controlId);
    case PAGE_CONTROL:
        // Without a data link, Control page buttons do nothing and report 0.
        return dataLink_ ? onControlPage(controlId) : 0;
    case PAGE_TOOLS:
        OnToolsPage(controlId);
        return 0;
    case PAGE_PARAM1:
    case PAGE_PARAM2:
        return OnParameterPage(pageId, controlId);
    case PAGE_ROUTE:
        return OnRoutePage(controlId);
    default:
        return 0; // not a page of the station
    }
}

platform::LResult CMapDlg::onTopStrip(int controlId)
{
    switch (controlId) {
    case MainWindow::Open: {
        const QString path = chooseFile(chooseGeoset);
        // A cancelled Open reports -1 and leaves the map as it was.
        if (path.isEmpty())
            return -1;
        map_->OpenGeoset(path);
        return 0;
    }
    case MainWindow::ShowTools:
        // The button's lit state follows what ShowTools returns. The panel's right edge is aligned
        // with the window's and set 64 px down: in a 1024 px window with a 300 px panel it opens
        // at x 724.
        if (tools_)
            topButton(MainWindow::ShowTools)
                ->SetLit(tools_->ShowTools(mapToGlobal(QPoint(width() - tools_->width(), 64))));
        return 0;
    case MainWindow::Language:
        SwitchLanguage();
        return 0;
    case MainWindow::Sound:
        // soundAlarms reads soundOn_ on its next round, so turning sound off stops a looping alarm
        // there.
        soundOn_ = !soundOn_;
        topButton(MainWindow::Sound)->SetLit(soundOn_);
        return 0;
    default:
        return 0;
    }
}

void CMapDlg::sendCommand(int controlId, std::initializer_list<int> bytes, bool otherCaption)
{
    if (!checkPortOpen())
        return;
    CButtonDx *button = tools_ ? tools_->button(PAGE_CONTROL, controlId) : nullptr;
    CommandSender *sender = controls_.sender(PAGE_CONTROL, controlId);
    if (!button || !sender)
        return;
    // The sender is marked as not acknowledged before the command is submitted, so it waits for
    // the aircraft's reply to this command.
    sender->setAcknowledged(false);
    const QString name = button->caption(otherCaption ? -1 : 0);
    submit_command(name, dataLink_.get(), sender, bytes);
}

platform::LResult CMapDlg::onControlPage(int controlId)
{
    for (const CommandRow &row : COMMAND_ROWS)
        if (row.id == controlId) {
            int argument = row.argument;
            // A toggle sends the opposite of the state shown. With AutoLand lit it sends
            // {AUTO_LAND, 0}; unlit, or with no tool panel, it sends {AUTO_LAND, 1}.
            if (argument == ASK)
                argument = tools_ && tools_->isLit(PAGE_CONTROL, controlId) ? 0 : 1;
            sendCommand(controlId, {row.code, argument}, row.otherCaption);
            return 0;
        }
    switch (controlId) {
    case ControlPage::Connect:
        connectLink();
        return 0;
    case ControlPage::Disconnect:
        disconnectLink();
        return 0;
    case ControlPage::Replay:
        OnReplay();
        return 0;
    case ControlPage::Pause:
        OnReplayPause();
        return 0;
    case ControlPage::ShowError:
        // This only flips the button's lit state; nothing is sent.
        if (CButtonDx *show = tools_ ? tools_->button(PAGE_CONTROL, ControlPage::ShowError) : nullptr)
            show->SetLit(!show->lit);
        return 0;
    case ControlPage::SetClickPoint:
        OnSetClickPoint();
        return 0;
    case ControlPage::ClearTrack:
        map_->ClearTrack();
        return 0;
    default:
        return 0;
    }
}

void CMapDlg::connectLink()
{
    const LanguageTable &text = LanguageTable::instance();
    if (!map_->CheckMapReady())
        return;
    if (dataLink_->is_open()) {
        showStop(text.text(77), text.text(79));
        return;
    }
    // Without a tool panel the baud rate is 19200.
    const int baud = tools_ ? readWholeNumber(tools_->controlText(PAGE_CONTROL, ControlPage::BaudList)) : 19200;
    const QString log = chooseFile(chooseLogFile);
    // The log file is chosen before the port is opened, and cancelling the choice abandons the
    // connection.
    if (log.isEmpty())
        return;
    // The port first, then its log: a port that fails leaves no file behind.
    dataLink_->toggle(ports_ ? ports_->takePort() : 0, baud, messages_);
    if (!dataLink_->is_open())
        return;
    int error = 0;
    // A log that cannot be opened is reported, but the link stays open.
    if (!FlightLog::OpenFlightLog(*dataLink_, log, &error))
        reportLogWriteError(error);
    // While live, Replay is disabled, Disconnect is relabelled and Connect is lit to match the
    // link.
    if (tools_) {
        if (CButtonDx *replay = tools_->button(PAGE_CONTROL, ControlPage::Replay)) {
            replay->setEnabled(false);
            replay->DrawButton();
        }
        tools_->setControlText(PAGE_CONTROL, ControlPage::Disconnect, text.text(6));
        if (CButtonDx *connect = tools_->button(PAGE_CONTROL, ControlPage::Connect))
            connect->SetLit(dataLink_->is_open());
    }
    map_->setCentreOnNextFix(true);
}

void CMapDlg::disconnectLink()
{
    if (dataLink_->is_open())
        dataLink_->toggle(0, 19200, nullptr);
    // This runs for live links and for replays alike, so one button ends either.
    dataLink_->setReplayStopped(true); // a running replay stops
    showLinkClosed();
}

void CMapDlg::showLinkClosed()
{
    if (!tools_)
        return;
    CButtonDx *connect = tools_->button(PAGE_CONTROL, ControlPage::Connect);
    CButtonDx *replay = tools_->button(PAGE_CONTROL, ControlPage::Replay);
    for (CButtonDx *b : {connect, replay})
        if (b) {
            b->setEnabled(true);
            // Connect is lit while the link is open and Replay while a replay runs. After
            // disconnectLink both are normally unlit.
            b->SetLit(b == connect ? dataLink_->is_open() : !dataLink_->replayStopped());
            b->DrawButton();
        }
    tools_->setReplayProgress(0);
}
