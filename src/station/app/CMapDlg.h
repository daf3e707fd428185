#pragma once
// The main window: owns every long-lived object of the station, lays out the
// screen, runs the one 25 ms timer and receives the station's messages.

#include "dxui/CMagnetDialog.h"
#include "link/CommandQueue.h"
#include "StationControls.h"
#include "link/DataLink.h"
#include "dxui/DxContext.h"
#include "dxui/DxSurface.h"
#include "instruments/AlarmTone.h"
#include "instruments/FlightDisplay.h"
#include "instruments/StatusPanel.h"
#include "telemetry/StatusMessage.h"
#include "record/FlightLog.h"
#include "record/ReplayWorker.h"
#include "route/RouteTransfer.h"
#include "telemetry/LinkMonitor.h"
#include "settings/Settings.h"
#include "telemetry/TelemetryDecoder.h"
#include "telemetry/TelemetryState.h"
#include "platform/Messages.h"
#include "platform/SoundPlayer.h"

#include <QIcon>
#include <QRect>

#include <array>
#include <functional>
#include <memory>

class CButtonDx;
class CTerrovaApp;
class MapWidget;
class CDlgTools;
class PortList;
class QFrame;
namespace params {
struct SetRow;
}

class CMapDlg : public CMagnetDialog, public DxPresentable {
    Q_OBJECT
public:
    // Makes the render context; throws CDxException when it cannot.
    using RenderContextFactory = std::function<void(QWidget *, DxContext &)>;

    static constexpr int TICK_TIMER = 1202;
    static constexpr int TICK_MS = 25;
    static constexpr int TICK_WRAP = 39999;
    static constexpr int TOP_STRIP = 24;
    static constexpr int LEFT_WIDTH = 320;
    static constexpr int FLIGHT_DISPLAY_HEIGHT = 216;
    static constexpr quint32 CLEAR_COLOUR = 0xFF6495ED;

    explicit CMapDlg(QWidget *parent = nullptr);
    ~CMapDlg() override;

    void setRenderContextFactory(RenderContextFactory factory) { makeContext_ = std::move(factory); }

    // The dialog's initialisation: icon, maximised show, object initialisation.
    void initDialog();

    platform::MessageTarget &messages() { return *messages_; }
    DataLink *dataLink() const { return dataLink_.get(); }
    DxContext *renderContext() const { return dx_.get(); }
    bool isInitialised() const { return tickTimerId_ != 0; }
    int tickCounter() const { return tickCounter_; }
    // Moves the counter (0..39999), to check schedules near the wrap.
    void setTickCounter(int tick) { tickCounter_ = tick % (TICK_WRAP + 1); }
    int tickTimerId() const { return tickTimerId_; }
    bool soundOn() const { return soundOn_; }
    CommandQueue &commandQueue() { return queue_; }
    StatusMessage &statusMessage() { return status_; }
    const TelemetryState &telemetry() const { return telemetry_; }
    // The link as the station measures it, brought up to date every tick.
    const LinkHealth &linkHealth() const { return linkMonitor_.health(); }
    TelemetryDecoder *decoder() const { return decoder_.get(); }
    CDlgTools *toolPanel() const { return tools_; }
    StationControls &controls() { return controls_; }

    DxSurface *leftPanel() const { return leftPanel_; }
    DxSurface *flightDisplaySurface() const { return flightSurface_; }
    FlightDisplay &flightDisplay() { return flightDisplay_; }
    StatusPanel &statusPanel() { return statusPanel_; }
    TelemetryState &telemetryForTest() { return telemetry_; }
    // Sounds played so far by the heartbeat (whether or not a device plays them).
    int heartbeats() const { return heartbeats_; }
    // The alarm sounding now, round after round.
    AlarmTone alarmSounding() const { return alarmTone_; }
    const platform::SoundPlayer &sounds() const { return sounds_; }
    // Ticks a warning stands before its alarm sounds.
    static constexpr int ALARM_HOLD_TICKS = 12;
    MapWidget *mapArea() const { return mapArea_; }
    CTerrovaApp *map() const { return map_.get(); }
    CButtonDx *topButton(int controlId) const;

    // The operator's commands (message 1149): a control of a page.
    platform::LResult OnCommand(int controlId, int pageId);
    // The control last pressed, or the tool last chosen.
    int lastControl() const { return lastControl_; }
    void OnToolsPage(int controlId);
    // The pages' own commands, each in a file of its own.
    platform::LResult OnParameterPage(int pageId, int controlId);
    platform::LResult OnRoutePage(int controlId);
    void OnReplay();
    void OnReplayPause();
    void OnSetClickPoint();
    // A map tool finished, with its two points in map coordinates.
    void OnMapToolEvent(int tool, double x1, double y1, double x2, double y2);
    // The polyline tool's report, with every point so far.
    void OnMapPolylineEvent(int tool, const QList<QPointF> &points);
    RouteTransfer *routeTransfer() const { return route_.get(); }
    // A message box with a stop icon that does not hold up the station.
    void showStop(const QString &text, const QString &caption);

    // Loads the other language table and re-captions every window.
    void SwitchLanguage();
    // The settings as read at start-up; collectSettings takes them afresh
    // from the controls, as the close does before writing them.
    Settings &settings() { return settings_; }
    void collectSettings();
    bool replayPaused() const { return replay_ && replay_->control().paused; }
    // The replay's shared words (pacing, position, pause); null before initialisation.
    Replay *replay() const { return replay_.get(); }

    // The file dialogs: a chosen path, or empty when the operator cancels.
    std::function<QString()> chooseGeoset;
    std::function<QString()> chooseLogFile;
    std::function<QString()> chooseReplayFile;
    // Tells the operator the replay reached the end of its file; returns
    // when the operator has closed it.
    std::function<void()> showReplayEnd;
    std::function<QString()> chooseRouteToOpen;
    std::function<QString()> chooseRouteToSave;
    // Asked before the station closes with the aircraft still connected:
    // true to close all the same.
    std::function<bool()> confirmClose;
    // Asked before a configuration command that changes how the aircraft
    // senses itself (installation, gyro initialisation): true to send it.
    std::function<bool(const QString &question)> confirmWarning;
    PortList *portList() const { return ports_; }

protected:
    void timerEvent(QTimerEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    // Runs a file dialog and puts the working directory back as it was, so
    // that Setting.ini stays where the program is. Empty when cancelled or
    // when the directory cannot be restored.
    static QString chooseFile(const std::function<QString()> &dialog);
    // The Route page's map tools: the selected waypoint moved, the return and
    // parachute points sent, a survey planned.
    void onRouteTool(int tool, double x1, double y1, double x2, double y2);
    void initObjects();
    void release();
    void layoutLeftColumn();
    void createMapArea();
    void tick();
    void showAbout();
    void reportPortFailure(int port);
    void initTopStrip();
    void createToolPanel();
    void createInstruments();
    void drawStatusStrip();
    // The port is open; when not, tells the operator so.
    bool checkPortOpen();
    void applySettings();
    void captionControl(int window, int controlId, const QString &caption);
    platform::LResult onTopStrip(int controlId);
    platform::LResult onControlPage(int controlId);
    // A Set row's field read, clamped and shown as the link carries it;
    // returns the clamped value.
    int showCarried(const params::SetRow &row, int edit);
    void connectParameterFields();
    // A command row: the pressed button's bytes to the aircraft.
    void sendCommand(int controlId, std::initializer_list<int> bytes, bool otherCaption);
    void connectLink();
    void disconnectLink();
    // The Control page's buttons in their closed look, as after DisConnect.
    void showLinkClosed();
    void onLinkLost(int port);
    // Sounds the alarm for what the flight display shows, or stops it.
    void soundAlarms(const FlightDisplay::Warnings &shown);
    // The replay's worker hooks, and its controls on the tool panel.
    void setUpReplayWorker(ReplayWorker &worker);
    void connectReplayControls();
    void stopReplay();
    void reportLogWriteError(int error);
    // "Log File Error!", without holding up the station.
    void showLogFileError();

    RenderContextFactory makeContext_;
    platform::MessageTarget *messages_;
    std::unique_ptr<DxContext> dx_;
    std::unique_ptr<DataLink> dataLink_;
    TelemetryState telemetry_;
    LinkMonitor linkMonitor_;
    Settings settings_;
    std::unique_ptr<Replay> replay_;
    bool closingReplay_ = false;
    StatusMessage status_;
    CommandQueue queue_;
    std::unique_ptr<TelemetryDecoder> decoder_;
    std::unique_ptr<FlightLog> flightLog_;
    std::unique_ptr<RouteTransfer> route_;
    CDlgTools *tools_ = nullptr;
    PortList *ports_ = nullptr;
    StationControls controls_ {*this};
    platform::SoundPlayer sounds_;
    platform::WavSound chime_;
    platform::WavSound heartbeat_;
    platform::WavSound linkLostAlarm_, warningAlarm_;
    int heartbeats_ = 0;
    AlarmTone alarmTone_ = AlarmTone::None;
    AlarmTone wantedTone_ = AlarmTone::None; // and for how many ticks
    int wantedTicks_ = 0;
    FlightDisplay flightDisplay_;
    StatusPanel statusPanel_;
    DxTexture background_;

    DxSurface *leftPanel_;
    DxSurface *flightSurface_;
    std::unique_ptr<CTerrovaApp> map_;
    MapWidget *mapArea_ = nullptr;
    QPointF mousePosition_; // longitude, latitude under the pointer
    std::array<CButtonDx *, 4> topButtons_ {};

    QIcon icon_;
    QRect clientRect_;
    bool resizing_ = false;
    bool soundOn_ = true;
    int tickTimerId_ = 0;
    int tickCounter_ = 0;
    int lastControl_ = 0;
};
