// Replay: a flight log played back through the same path as live frames.
#include "CMapDlg.h"

#include "dxui/CButtonDx.h"
#include "dxui/CDlgTools.h"
#include "map/CTerrovaApp.h"
#include "terrova/MapWidget.h"
#include "text/LanguageTable.h"

#include <QFile>
#include <QMessageBox>

#include <cerrno>
#include <cstring>

void CMapDlg::OnReplay()
{
    if (!dataLink_->replayStopped() || !map_->CheckMapReady())
        return;
    dataLink_->closeFlightLog();
    const QString path = chooseFile(chooseReplayFile);
    if (path.isEmpty())
        return;
    map_->ClearLayer();
    map_->ClearRouteList();
    const bool running = replay_->start(QFile::encodeName(path).toStdString(),
                                        [this](ReplayWorker &worker) { setUpReplayWorker(worker); });
    if (!running)
        showLogFileError();
    // Without a worker the buttons still change: DisConnect brings them back.
    if (tools_) {
        if (CButtonDx *connect = tools_->button(PAGE_CONTROL, ControlPage::Connect)) {
            connect->setEnabled(false);
            connect->DrawButton();
        }
        if (CButtonDx *replay = tools_->button(PAGE_CONTROL, ControlPage::Replay))
            replay->SetLit(running);
        tools_->setControlText(PAGE_CONTROL, ControlPage::Disconnect, LanguageTable::instance().text(7));
    }
    map_->setCentreOnNextFix(true);
}

void CMapDlg::setUpReplayWorker(ReplayWorker &worker)
{
    platform::MessageTarget *window = messages_;
    platform::MessageTarget *progress = tools_ ? tools_->messages() : nullptr;
    worker.deliverFrame = [window](wire::FrameBody &body) {
        platform::send(window, platform::MSG_DOWNLINK_FRAME, body.type(), reinterpret_cast<platform::LParam>(&body));
    };
    worker.reportProgress = [progress](int percent) {
        platform::post(progress, platform::MSG_REPLAY_PROGRESS, platform::WParam(percent), 0);
    };
    worker.endOfFile = [this] {
        QMetaObject::invokeMethod(
            messages_,
            [this] {
                if (!closingReplay_ && showReplayEnd)
                    showReplayEnd();
            },
            Qt::BlockingQueuedConnection);
    };
    worker.finished = [window] {
        platform::post(window, platform::MSG_OPERATOR_COMMAND, ControlPage::Disconnect, PAGE_CONTROL);
    };
}

void CMapDlg::connectReplayControls()
{
    if (!tools_ || !replay_)
        return;
    ReplayControl &control = replay_->control();
    tools_->replayPacingChanged = [&control](int ms) { control.intervalMs = ms; };
    tools_->replayPositionPicked = [&control](int percent) { control.seekPercent = percent; };
    tools_->replayRunning = [this] { return dataLink_ && !dataLink_->replayStopped(); };
}

void CMapDlg::stopReplay()
{
    if (!replay_)
        return;
    // A station closing shows no end notice.
    closingReplay_ = true;
    replay_->stop();
    closingReplay_ = false;
}

void CMapDlg::OnReplayPause()
{
    if (CButtonDx *pause = tools_ ? tools_->button(PAGE_CONTROL, ControlPage::Pause) : nullptr) {
        pause->SetLit(!pause->lit);
        if (replay_)
            replay_->control().paused = pause->lit;
    }
}

void CMapDlg::reportLogWriteError(int error)
{
    // The station's word for trouble with its log, as when the file cannot
    // be made; the status line adds the system's reason. The log is not
    // made through a link standing at its name, which the system words as
    // a loop.
    const QString reason = error == ELOOP ? QStringLiteral("it is a link, which is not followed")
                                          : QString::fromLocal8Bit(std::strerror(error));
    status_.set(QStringLiteral("Log File Error! (%1)").arg(reason));
    status_.status_refresh_pending = true;
    showLogFileError();
}

void CMapDlg::showLogFileError()
{
    auto *box =
        new QMessageBox(QMessageBox::NoIcon, windowTitle(), QStringLiteral("Log File Error!"), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
