/*
 * Implements the station's main window. The constructor makes the top buttons, both drawing
 * surfaces, the file dialogs and the confirmation boxes, which are replaceable function members,
 * and the handlers for drawing, operator commands and queued commands. initDialog shows the window
 * maximised and calls initObjects, which builds in a fixed order the render context, data link,
 * replay, decoder, flight log, route transfer, map, tool panel and instruments, then starts the 25
 * ms tick timer. Each tick redraws the strip and instruments, retries commands, plays the
 * heartbeat and sounds alarms. release undoes initObjects, both before a rebuild and in the
 * destructor.
 */
#include "CMapDlg.h"

#include "CAboutDlg.h"
#include "CommandStatus.h"
#include "dxui/CButtonDx.h"
#include "dxui/CDlgTools.h"
#include "dxui/DxAccessible.h"
#include "dxui/DxSurface.h"
#include "map/CTerrovaApp.h"
#include "terrova/MapWidget.h"
#include "dxui/DxDispatch.h"
#include "text/LanguageTable.h"
#include "PortList.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimerEvent>

#include <cstdio>

namespace {

// Dialog units of the original layout to pixels.
int duX(int units) { return units * 3 / 2; }
// The +2 nudges the result towards rounding, e.g. 13 units give (104 + 2) / 5 = 21 pixels and 327
// give 2618 / 5 = 523.
int duY(int units) { return (units * 8 + 2) / 5; }

// One top button: its control id, its Latin-1 caption and its left edge in dialog units; every
// button sits at y 0.
struct TopButton {
    int id;
    const char *caption;
    int x;
};

// Open, ShowTools, Language, Sound: 52 x 13 units each along the top edge,
// wide enough for their captions in either language, short of the strip.
constexpr int TOP_BUTTON_WIDTH = 52;
// The x offsets step by 53, one more than the width, so each gap is a unit wide; the last button
// starts at duX(159) = 238 pixels and ends at 238 + 78 = 316, just before the strip image that
// paintEvent restores from x 318.
constexpr TopButton TOP_BUTTONS[] = {
    {MainWindow::Open, "Open", 0},
    {MainWindow::ShowTools, "ShowTools", 53},
    {MainWindow::Language, "Language", 106},
    {MainWindow::Sound, "Sound SW", 159},
};

} // namespace

// Only the message target and the two surfaces are made here; everything that needs a render
// context waits for initObjects, so setRenderContextFactory can still replace CreateDxContext
// before initDialog.
CMapDlg::CMapDlg(QWidget *parent)
    : CMagnetDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                Qt::WindowCloseButtonHint),
      makeContext_(CreateDxContext), messages_(new platform::MessageTarget(this)),
      leftPanel_(new DxSurface(this, MainWindow::LeftPanel)),
      flightSurface_(new DxSurface(this, MainWindow::FlightDisplay))
{
    setObjectName(QString::number(MainWindow::Window));
    setWindowTitle(QStringLiteral("Corvane"));
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    // 582 x 327 units come to 873 x 523 pixels, the size before initDialog maximises the window.
    resize(duX(582), duY(327));
    // The index pairs slot i of topButtons_ with entry i of TOP_BUTTONS; topButton relies on the
    // same pairing.
    for (std::size_t i = 0; i < topButtons_.size(); ++i) {
        const TopButton &entry = TOP_BUTTONS[i];
        auto *button = new CButtonDx(this, entry.id);
        button->setText(QString::fromLatin1(entry.caption));
        // Each button is duX(52) = 78 pixels wide and duY(13) = 21 high.
        button->setGeometry(duX(entry.x), 0, duX(TOP_BUTTON_WIDTH), duY(13));
        topButtons_[i] = button;
    }
    // Lifts the flight display above its earlier siblings, among them the left panel whose
    // top-left corner it shares.
    flightSurface_->raise();
    // `proposed` names the file a save dialog offers.
    auto fileDialog = [this](QFileDialog::AcceptMode mode, const QString &filter, const QString &suffix,
                             std::function<QString()> proposed = {}) {
        // Each closure builds a fresh dialog whenever it is called, and proposed runs only then,
        // so a log name carries the time of choosing, not of construction.
        return [this, mode, filter, suffix, proposed] {
            QFileDialog dialog(this, QString(), QString(), filter);
            dialog.setAcceptMode(mode);
            // Opening needs an existing file; saving takes any name, and the default suffix is
            // added when the operator types none.
            dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
            dialog.setDefaultSuffix(suffix);
            if (proposed)
                dialog.selectFile(proposed());
            return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles()[0]
                                                                                           : QString();
        };
    };
    chooseGeoset = fileDialog(QFileDialog::AcceptOpen, QStringLiteral("Orvalis Files (*.gst)"), QStringLiteral("gst"));
    chooseLogFile = fileDialog(QFileDialog::AcceptSave, QStringLiteral("Log File (*.log)"), QStringLiteral("log"),
                               [] { return FlightLog::proposedName(QDateTime::currentDateTime()); });
    // Shared by the route open and save dialogs below.
    const QString routeFiles = QStringLiteral("WayPoint Text File (*.wpt)");
    chooseReplayFile = fileDialog(QFileDialog::AcceptOpen, QStringLiteral("Log File (*.log)"), QStringLiteral("log"));
    showReplayEnd = [] {
        const LanguageTable &text = LanguageTable::instance();
        QMessageBox box(QMessageBox::Question, text.text(82), text.text(81), QMessageBox::Ok);
        box.exec();
    };
    chooseRouteToOpen = fileDialog(QFileDialog::AcceptOpen, routeFiles, QStringLiteral("wpt"));
    chooseRouteToSave = fileDialog(QFileDialog::AcceptSave, routeFiles, QStringLiteral("wpt"));
    // No is the default button, so pressing Enter leaves the station open.
    confirmClose = [this] {
        const LanguageTable &text = LanguageTable::instance();
        return QMessageBox::question(this, text.text(82), text.text(TEXT_CLOSE_CONNECTED),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    // This box also defaults to No, so the command goes out only on an explicit Yes.
    confirmWarning = [this](const QString &question) {
        return QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    };
    // F1 and the context menu both lead to showAbout.
    auto *about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &CMapDlg::showAbout);

    // The destructor clears this global only while it still points at this window's target.
    platform::setMainWindow(messages_);
    // Controls draw through here, one at a time on this thread. A failure of
    // the graphics layer abandons that drawing and is shown to the operator.
    messages_->setHandler(platform::MSG_RUN_ON_UI, [this](platform::WParam w, platform::LParam) {
        // The WParam is read as the address of a DxDrawCall and is called right here, so that
        // object must stay valid until this handler runs.
        try {
            (*reinterpret_cast<const DxDrawCall *>(w))();
        } catch (const CDxException &failure) {
            QMessageBox::critical(this, QStringLiteral("ERROR"), failure.GetErrorMessage());
        }
        return platform::LResult(0);
    });
    // The control id arrives in WParam and the page id in LParam; a graphics failure returns -1 in
    // place of OnCommand's result.
    messages_->setHandler(platform::MSG_OPERATOR_COMMAND, [this](platform::WParam w, platform::LParam l) {
        try {
            return OnCommand(int(w), int(l));
        } catch (const CDxException &failure) {
            QMessageBox::critical(this, QStringLiteral("ERROR"), failure.GetErrorMessage());
            return platform::LResult(-1);
        }
    });
    messages_->setHandler(platform::MSG_QUEUE_COMMAND, [this](platform::WParam w, platform::LParam) {
        // The WParam is read as the address of a CommandRecord and handed to the queue.
        queue_.enqueue(*reinterpret_cast<const CommandRecord *>(w));
        return platform::LResult(0);
    });
    // A missing or unparsable sound only logs a warning; the chime and the heartbeat are played
    // only when their samples are non-empty.
    auto loadSound = [](int id, platform::WavSound &sound) {
        QFile file(QStringLiteral(":/res/sounds/%1.wav").arg(id));
        QString error;
        if (!file.open(QIODevice::ReadOnly) || !platform::parseWav(file.readAll(), sound, error))
            qWarning("Corvane: sound %d unusable: %s", id, qPrintable(error));
    };
    loadSound(164, chime_);
    loadSound(168, heartbeat_);
    loadSound(176, linkLostAlarm_);
    loadSound(177, warningAlarm_);
    // Every outcome replaces the status text, and only Sending attaches a condition for keeping
    // it.
    queue_.onOutcome = [this](CommandOutcome outcome, const QString &name, int transmissions) {
        if (outcome == CommandOutcome::Sending) // true while that command waits for its answer
            status_.set(commandStatusText(outcome, name, transmissions), [this, name] {
                return !queue_.empty() && queue_.head().nameText() == name &&
                       !(queue_.head().sender && queue_.head().sender->acknowledged());
            });
        else
            status_.set(commandStatusText(outcome, name, transmissions));
        if (outcome != CommandOutcome::Succeeded)
            return;
        // A success shows at once, and chimes.
        status_.status_refresh_pending = true;
        if (soundOn_ && !chime_.samples.isEmpty())
            sounds_.play(chime_);
    };
}

// release runs first because the link, replay and map hold callbacks into this window and its
// message target.
CMapDlg::~CMapDlg()
{
    release();
    if (platform::mainWindow() == messages_)
        platform::setMainWindow(nullptr);
}

// A linear search over the four entries; the result is null for an id not in TOP_BUTTONS.
CButtonDx *CMapDlg::topButton(int controlId) const
{
    for (std::size_t i = 0; i < topButtons_.size(); ++i)
        if (TOP_BUTTONS[i].id == controlId)
            return topButtons_[i];
    return nullptr;
}

void CMapDlg::initDialog()
{
    icon_ = QIcon(QStringLiteral(":/res/images/128.png"));
    setWindowIcon(icon_);
    // The size before maximising; resizeEvent grows the panel and the map by the difference from
    // this rectangle.
    clientRect_ = rect();
    // Fill the screen even where no window manager maximises for us.
    if (QScreen *screen = this->screen())
        setGeometry(screen->availableGeometry());
    // mapArea_ is still null until initObjects, so any resize handled before then stretches only
    // the left panel.
    showMaximized();
    initObjects();
    update();
}

void CMapDlg::initObjects()
{
    // Everything is torn down first, so a second call rebuilds each object and handler instead of
    // doubling them.
    release();

    // The render context comes first: without it nothing else is made.
    dx_ = std::make_unique<DxContext>();
    dx_->clearColour = CLEAR_COLOUR;
    // A failing factory frees the partial context and returns before any link, decoder or timer
    // exists, so isInitialised stays false; only a CDxException is shown to the operator, and
    // other exceptions pass silently.
    try {
        makeContext_(this, *dx_);
    } catch (const CDxException &failure) {
        DestroyDxContext(*dx_);
        dx_.reset();
        QMessageBox::critical(this, QStringLiteral("ERROR"), failure.GetErrorMessage());
        return;
    } catch (...) {
        DestroyDxContext(*dx_);
        dx_.reset();
        return;
    }

    // The link's callbacks bring port failures, link loss and log write errors back to this
    // window.
    dataLink_ = std::make_unique<DataLink>();
    dataLink_->reportOpenFailure = [this](int port) { reportPortFailure(port); };
    dataLink_->onLinkLost = [this](int port) { onLinkLost(port); };
    dataLink_->flightLogFile().onWriteError = [this](int error) { reportLogWriteError(error); };
    // The replay shares the link's replay-stopped flag, which release sets before tearing down.
    replay_ = std::make_unique<Replay>(dataLink_->replayStoppedFlag());
    // The worker may be waiting on this thread for a frame to be handled.
    replay_->setPump([this] { QCoreApplication::sendPostedEvents(messages_); });
    messages_->setHandler(platform::MSG_SERIAL_DATA, [this](platform::WParam, platform::LParam) {
        return dataLink_ ? dataLink_->on_serial_data() : 0;
    });
    // The decoder keeps references to the telemetry, the queue, the status message and the link;
    // release resets it before the link.
    decoder_ = std::make_unique<TelemetryDecoder>(telemetry_, queue_, status_, *dataLink_);
    flightLog_ = std::make_unique<FlightLog>(*dataLink_);
    decoder_->setRecorder(flightLog_.get());
    route_ = std::make_unique<RouteTransfer>(queue_, *dataLink_);
    route_->showMessage = [this](const QString &caption, const QString &text) {
        CDlgShow::ShowMessageBox(this, text, caption);
    };
    decoder_->setRoute(route_.get());
    // A frame marks its arrival time in the link monitor even when there is no decoder; the LParam
    // is read as the address of the frame body.
    messages_->setHandler(platform::MSG_DOWNLINK_FRAME, [this](platform::WParam, platform::LParam l) {
        linkMonitor_.frameArrived(LinkMonitor::Clock::now());
        if (decoder_)
            decoder_->onFrame(*reinterpret_cast<wire::FrameBody *>(l));
        return platform::LResult(0);
    });

    // Settings are loaded before the tool panel, whose applySettings call fills the controls from
    // them.
    LoadSettings(settings_);
    layoutLeftColumn();
    createMapArea();
    // A panel or instrument failure shows the error and returns, keeping what was built so far but
    // starting no tick timer.
    try {
        createToolPanel();
    } catch (const CDxException &failure) {
        QMessageBox::critical(this, QStringLiteral("ERROR"), failure.GetErrorMessage());
        return;
    }

    try {
        createInstruments();
        initTopStrip();
    } catch (const CDxException &failure) {
        QMessageBox::critical(this, QStringLiteral("ERROR"), failure.GetErrorMessage());
        return;
    }
    // The saved language: the first switch below turns the button over.
    if (settings_[Settings::Language] >= 1)
        topButton(MainWindow::Language)->SetLit(true);
    // Sound is on only when the stored value is exactly 1.
    soundOn_ = settings_[Settings::SoundON] == 1;
    topButton(MainWindow::Sound)->SetLit(soundOn_);
    topButton(MainWindow::ShowTools)->SetLit(tools_ && tools_->isVisible());
    // Sets every caption through the same path as an operator's press of Language.
    OnCommand(MainWindow::Language, PAGE_MAIN);
    describeIdentifiers(this);

    // Started last: its id is what isInitialised reports, and tick uses every object made above.
    tickTimerId_ = startTimer(TICK_MS, Qt::PreciseTimer);
}

void CMapDlg::createToolPanel()
{
    // A floating panel of its own that stays above the main window.
    tools_ = new CDlgTools(this);
    // The panel draws through this window's render context, so that context must exist before the
    // panel is made.
    tools_->setRenderContext(dx_.get());
    tools_->show();
    // The panel gets the address of tools_ so that it can null the pointer when it is deleted.
    tools_->setOwnerPointer(&tools_);
    tools_->BuildPages();
    // qobject_cast gives null if that control is not a QComboBox.
    ports_ = new PortList(qobject_cast<QComboBox *>(tools_->control(PAGE_CONTROL, ControlPage::PortList)));
    if (tools_->magnetParent() != this)
        CMagnetDialog::AttachMagnet(this, tools_);
    // Placed at the window's right edge, 64 pixels below its top, in screen coordinates.
    tools_->move(mapToGlobal(QPoint(width() - tools_->width(), 64)));
    // These calls need the pages built by BuildPages above.
    applySettings();
    connectReplayControls();
    connectParameterFields();
    controls_.setPanel(tools_);
    // The decoder and the route transfer receive the controls only if they exist.
    if (decoder_)
        decoder_->setControls(&controls_);
    if (route_)
        route_->setControls(&controls_);
}

void CMapDlg::createInstruments()
{
    // background_ is passed to DrawStatusStrip at every strip redraw.
    LoadTexture(background_, dx_.get(), 145);
    flightDisplay_.create(dx_.get(), font());
    statusPanel_.create(dx_.get(), font());
}

void CMapDlg::initTopStrip()
{
    // Opacity 255 at start: the caption colour's alpha is 255 x 240 / 255.
    for (CButtonDx *button : topButtons_) {
        button->InitDx(dx_.get(), 0);
        button->SetOwnFont(font());
        button->textColour = 0xFFF4FAFF;
    }
}

// Both surfaces start 24 pixels down, below the top strip, and are 320 pixels wide; the panel is
// given the client height and the flight display its top 216 pixels.
void CMapDlg::layoutLeftColumn()
{
    const QRect client = rect();
    leftPanel_->setGeometry(0, TOP_STRIP, LEFT_WIDTH, client.height());
    flightSurface_->setGeometry(0, TOP_STRIP, LEFT_WIDTH, FLIGHT_DISPLAY_HEIGHT);
}

void CMapDlg::createMapArea()
{
    // The map fills the rest of the window below the top strip.
    const QRect client = rect();
    // On a 1920 x 1040 client the map gets QRect(320, 24, 1600, 1016).
    const int left = leftPanel_->width();
    map_ = std::make_unique<CTerrovaApp>();
    // The map's errors are shown without holding up the station.
    map_->setReporter([this](const QString &text, const QString &caption) { showStop(text, caption); });
    map_->CreateMap(QRect(left, TOP_STRIP, client.width() - left, client.height() - TOP_STRIP), this);
    mapArea_ = map_->control();
    // Moving the pointer only stores the position and flags a redraw; the next tick draws it.
    connect(mapArea_, &MapWidget::mouseMoved, this, [this](double longitude, double latitude) {
        mousePosition_ = QPointF(longitude, latitude);
        status_.status_refresh_pending = true;
    });
    connect(mapArea_, &MapWidget::viewChanged, this, [this] { map_->measureViewExtent(); });
    connect(mapArea_, &MapWidget::toolUsed, this, [this](int tool, double x1, double y1, double x2, double y2, double) {
        OnMapToolEvent(tool, x1, y1, x2, y2);
    });
    connect(mapArea_, &MapWidget::polylineChanged, this, &CMapDlg::OnMapPolylineEvent);
    if (decoder_)
        decoder_->setMap(map_.get());
    if (route_)
        route_->setRoute(map_.get());
}

// Each step checks what it touches, so release also works after a partial initObjects and when it
// is called twice.
void CMapDlg::release()
{
    // The replay is stopped and the link's replay-stopped flag set before the link is closed and
    // destroyed.
    stopReplay();
    if (dataLink_) {
        // Cleared because the callback captures this window.
        dataLink_->flightLogFile().onWriteError = nullptr;
        dataLink_->setReplayStopped(true);
        if (dataLink_->is_open())
            dataLink_->toggle(0, 19200, nullptr);
    }
    // With these handlers gone, no serial data or frame reaches a link or decoder that is being
    // destroyed.
    messages_->removeHandler(platform::MSG_SERIAL_DATA);
    messages_->removeHandler(platform::MSG_DOWNLINK_FRAME);
    if (decoder_) {
        decoder_->setControls(nullptr);
        decoder_->setMap(nullptr);
        decoder_->setRoute(nullptr);
    }
    if (route_) {
        route_->setRoute(nullptr);
        route_->setControls(nullptr);
        decoder_->setRecorder(nullptr);
    }
    map_.reset(); // the map object first, with its window
    mapArea_ = nullptr;
    controls_.setPanel(nullptr);
    ports_ = nullptr; // goes with its list
    delete tools_;    // clears tools_ through its owner pointer
    // The context goes after the map and the panel that draw through it.
    if (dx_) {
        DestroyDxContext(*dx_);
        dx_.reset();
    }
    decoder_.reset();
    route_.reset();
    flightLog_.reset();
    replay_.reset();
    dataLink_.reset();
    if (tickTimerId_) {
        killTimer(tickTimerId_);
        tickTimerId_ = 0;
    }
}

void CMapDlg::timerEvent(QTimerEvent *e)
{
    // Ticks are skipped while resizeEvent runs; a timer id other than the tick's is killed after a
    // single event.
    if (resizing_)
        return;
    if (e->timerId() != tickTimerId_) {
        killTimer(e->timerId());
        return;
    }
    tick();
    // The counter runs from 0 to 39999; 40000 is a multiple of both 10 and 40, so the schedules in
    // tick keep their spacing across the wrap.
    if (++tickCounter_ > TICK_WRAP)
        tickCounter_ = 0;
}

void CMapDlg::tick()
{
    // The periodic work, each part on its own share of the ticks.
    if (status_.status_refresh_pending || tickCounter_ % 10 == 0) {
        drawStatusStrip();
        status_.status_refresh_pending = false;
        if (map_)
            map_->measureViewExtent();
    }
    // Every fortieth tick is once a second; frame_seen is cleared after each check, so a beat
    // needs a frame within that second.
    if (tickCounter_ % 40 == 0) {
        // One beat a second while frames arrive: silence means no telemetry.
        if (soundOn_ && telemetry_.frame_seen) {
            // Counted even when the heartbeat sound failed to load.
            ++heartbeats_;
            if (!heartbeat_.samples.isEmpty())
                sounds_.play(heartbeat_);
        }
        telemetry_.frame_seen = false;
    }
    // The queue receives the counter to time its own retries.
    queue_.retry(tickCounter_);
    if (route_)
        route_->noticeGiveUp();
    if (dataLink_)
        dataLink_->flightLogFile().flushIfDue(FlightLogFile::Clock::now());
    if (map_) {
        // Arrows move for a valid leg in navigation mode, or whenever ClickPoint is lit; otherwise
        // they are cleared every tick.
        const bool clickPoint = tools_ && tools_->isLit(PAGE_CONTROL, ControlPage::ClickPoint);
        if ((map_->legValid() && telemetry_.mode_nav) || clickPoint)
            map_->AnimateLegArrows();
        else
            map_->ClearLegArrows();
    }
    // Without a link, the last measured health is reused instead of being updated.
    const LinkHealth &health =
        dataLink_ ? linkMonitor_.update(LinkMonitor::Clock::now(), dataLink_->receiver().counts, dataLink_->is_open(),
                                        decoder_ ? decoder_->rejectedFrames() : 0)
                  : linkMonitor_.health();
    const bool showErrors = tools_ && tools_->isLit(PAGE_CONTROL, ControlPage::ShowError);
    // Alarms follow the warnings the display shows, so the ShowError toggle governs both.
    soundAlarms(FlightDisplay::shownWarnings(telemetry_, showErrors, health));
    if (dx_ && dx_->hasDevice()) {
        flightDisplay_.DrawFlightDisplay(dx_.get(), flightSurface_, telemetry_, showErrors, health);
        statusPanel_.DrawStatusPanel(dx_.get(), leftPanel_, telemetry_, health);
    }
}

void CMapDlg::drawStatusStrip()
{
    // Expiry runs even when nothing can be drawn, so an old message does not outlive a lost
    // device.
    status_.expire();
    if (!dx_ || !dx_->hasDevice())
        return;
    StripValues values;
    values.statusMessage = status_.text;
    values.statusAge = std::chrono::duration<double>(StatusMessage::Clock::now() - status_.setAt).count();
    // haveScale is set only when the map is ready.
    if (map_ && map_->mapReady()) {
        values.haveScale = true;
        values.scaleMetres = map_->ScaleBarLength();
    }
    values.mouseLongitude = mousePosition_.x();
    values.mouseLatitude = mousePosition_.y();
    statusPanel_.DrawStatusStrip(dx_.get(), this, background_, telemetry_, values);
}

void CMapDlg::resizeEvent(QResizeEvent *e)
{
    // Keeps timerEvent from ticking while the geometry changes.
    resizing_ = true;
    CMagnetDialog::resizeEvent(e);
    const QRect client = rect();
    // Growth is applied as a delta to the current geometry; going from 873 x 523 to 1920 x 1040
    // gives dx 1047 and dy 517.
    const int dx = client.width() - clientRect_.width();
    const int dy = client.height() - clientRect_.height();
    QRect panel = leftPanel_->geometry();
    panel.setBottom(panel.bottom() + dy);
    leftPanel_->setGeometry(panel);
    if (mapArea_) {
        QRect map = mapArea_->geometry();
        map.setRight(map.right() + dx);
        map.setBottom(map.bottom() + dy);
        mapArea_->setGeometry(map);
    }
    // Kept for the next delta and for paintEvent's black fill.
    clientRect_ = client;
    resizing_ = false;
}

void CMapDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // When minimised, only the icon is drawn, 32 x 32 and centred.
    if (isMinimized()) {
        const QSize size(32, 32);
        icon_.paint(&painter, QRect(rect().center() - QPoint(16, 16), size));
        return;
    }
    painter.fillRect(clientRect_, Qt::black);
    // The strip is kept in the window's front image, so a repaint restores
    // it; it is drawn afresh only when it has never been drawn. (The buttons
    // repaint themselves over this.)
    if (!frontImage.isNull())
        painter.drawImage(QPoint(318, 0), frontImage, QRect(318, 0, frontImage.width() - 318, 24));
    else
        status_.status_refresh_pending = true;
}

void CMapDlg::closeEvent(QCloseEvent *e)
{
    // Closing would cut the aircraft off and end its flight log: asked first.
    if (dataLink_ && dataLink_->is_open() && confirmClose && !confirmClose()) {
        e->ignore();
        return;
    }
    // The timer is stopped before settings are written, so no tick runs during the close.
    if (tickTimerId_) {
        killTimer(tickTimerId_);
        tickTimerId_ = 0;
    }
    // Settings are collected and saved only when a tool panel exists, because collectSettings
    // reads its controls.
    if (tools_) {
        collectSettings();
        SaveSettings(settings_);
    }
    e->accept();
    // Ends the exec started in CMapApp::InitInstance.
    done(QDialog::Accepted);
}

void CMapDlg::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("&About Corvane..."), this, &CMapDlg::showAbout);
    menu.exec(e->globalPos());
}

void CMapDlg::showAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CMapDlg::showStop(const QString &text, const QString &caption)
{
    // Non-modal and deleted on close, so the call returns at once and the ticks go on.
    auto *box = new QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void CMapDlg::onLinkLost(int port)
{
    // The port went away under the link (unplugged, or the far end closed):
    // the link is closed by now; the buttons say so, and so does the station.
    showLinkClosed();
    // The TEXT_PORT_LOST text is used as a printf format that takes the port number.
    const QString message =
        QString::asprintf(LanguageTable::instance().text(TEXT_PORT_LOST).toUtf8().constData(), port);
    status_.set(message, [this] { return !dataLink_ || !dataLink_->is_open(); }); // until a port opens again
    status_.status_refresh_pending = true;
    showStop(message, LanguageTable::instance().text(79));
}

void CMapDlg::reportPortFailure(int port)
{
    // A modal box titled with the port number, which blocks until OK is pressed.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Com%1").arg(port), QStringLiteral("ERROR"), QMessageBox::Ok);
    box.exec();
}
