// The operator's commands on a running station: the Control page's command
// rows as bytes on a real pseudo-terminal, the refusals, Connect and
// DisConnect with the flight log, the top strip, the languages and the
// settings kept between runs.
#include "StationFixture.h"

#include "dxui/CButtonDx.h"
#include "dxui/CDlgDx.h"
#include "record/FlightLog.h"
#include "app/PortList.h"
#include "app/StationControls.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTabBar>
#include <QTimerEvent>

namespace {

// Each test drives the running station by pressing its controls and watching the far end of the
// fixture's pseudo-terminal; `button` reaches a Control page button by its identifier.
class Commands : public StationFixture {
protected:
    // Waits for the command's frame on the far end.
    Bytes sentAfterPress(int controlId)
    {
        // Reads are added up across polls, since a frame may come in pieces. The wait ends once
        // the bytes so far end in 0xAA, or after 2000 ms, and what was gathered is returned either
        // way so that the caller's comparison shows a short or missing frame.
        press(controlId, PAGE_CONTROL);
        Bytes wire;
        processUntil(
            [&] {
                const Bytes more = pty.readAll();
                wire.insert(wire.end(), more.begin(), more.end());
                return !wire.empty() && wire.back() == 0xAA;
            },
            2000);
        return wire;
    }
    CButtonDx *button(int id) { return dlg->toolPanel()->button(PAGE_CONTROL, id); }
};

TEST_F(Commands, ControlPageRowsReachTheAircraft)
{
    openPort();
    ASSERT_TRUE(dlg->dataLink()->is_open());
    // What the aircraft last reported decides the two-state buttons' names.
    StationControls &controls = dlg->controls();
    // Going by the rows below, an unlit button's command takes the first caption and a lit one's
    // the second: 1001 unlit is sent as "Auto Photo", 1009 lit as "RC".
    controls.setLit(PAGE_CONTROL, 1001, false, "Auto Photo", "NA Photo");
    controls.setLit(PAGE_CONTROL, 1009, true, "DRRC", "RC");
    // A row: the control pressed, the payload that frameOf wraps into the expected frame, and the
    // name the status line gives the command.
    struct Row {
        int id;
        Bytes bytes;
        const char *name;
        // clang-format off
    } rows[] = {
        {1086, {0xD2, 0x00}, "RC"},          {1085, {0xD2, 0x01}, "RPV"},
        {1084, {0xD2, 0x02}, "NAV"},         {1013, {0xD3, 0x01}, "ClickPoint"},
        {1083, {0xD3, 0x02}, "Path NAV"},    {1087, {0xD4, 0x00}, "RTH"},
        {1018, {0xD4, 0x01}, "Circle"},      {1088, {0xD4, 0x02}, "A Takeoff"},
        {1010, {0xD4, 0x03}, "A Land"},      {1030, {0xD4, 0xFF}, "Cancel"},
        {1011, {0xD6, 0x01}, "A Land"},      {1012, {0xD5, 0x01}, "Not Loop"},
        {1008, {0xB4, 0x01}, "Take Photo"},  {1001, {0xB5, 0x01}, "Auto Photo"},
        {1001, {0xB5, 0x01}, "Auto Photo"}, // again, before the aircraft reports
        {1004, {0x84, 0x01}, "Timing-PG"},   {1503, {0x92, 0x01}, "NA Retrun"},
        {1002, {0xA0, 0x01}, "RC Disable"},  {1009, {0xB8, 0x00}, "RC"},
    };
    // clang-format on
    for (const Row &row : rows) {
        // Each row is its own press. The whole frame seen at the far end must equal the wrapped
        // payload, and the status line names the command with no retry made yet.
        const Bytes wire = sentAfterPress(row.id);
        EXPECT_EQ(wire, frameOf(row.bytes)) << row.id;
        EXPECT_EQ(dlg->statusMessage().text, QString("Command <%1> is being sent.Retry Time is 0").arg(row.name))
            << row.id;
        dlg->commandQueue().complete_head(true); // as the acknowledgement would
    }
    EXPECT_TRUE(button(1001)->lit == false && button(1009)->lit); // a press never turns a button over
    // None of the nineteen presses raised an error box.
    EXPECT_TRUE(closeBoxes().isEmpty());
}

TEST_F(Commands, RefusedWithThePortClosed)
{
    // Two presses on the Control page and one on Param1 each raise the same box, hence three
    // entries below. Nothing is queued and nothing reaches the far end within 300 ms.
    for (int id : {1087, 1001}) {
        press(id, PAGE_CONTROL);
        EXPECT_TRUE(button(id)->acknowledged) << id; // the look stays
    }
    press(1030, PAGE_PARAM1);
    EXPECT_EQ(closeBoxes(), QStringList(3, "ERROR|COM has not been opened!"));
    EXPECT_TRUE(dlg->commandQueue().empty());
    EXPECT_TRUE(heard(300).empty());
    EXPECT_EQ(dlg->OnCommand(1011, 102), 0); // not a page: nothing at all
    EXPECT_TRUE(closeBoxes().isEmpty());
}

TEST_F(Commands, ConnectRecordsAndDisconnectCloses)
{
    // Cancelled: no port and no file.
    dlg->chooseLogFile = [] { return QString(); };
    // An empty answer from the file chooser cancels Connect: no port is opened and no .log appears
    // in the working directory.
    press(1007, PAGE_CONTROL);
    EXPECT_FALSE(dlg->dataLink()->is_open());
    EXPECT_EQ(QDir().entryList({"*.log"}, QDir::Files), QStringList());

    dlg->chooseLogFile = [] { return QDir().absoluteFilePath("flight.log"); };
    // The number given to refresh is the port Connect opens (the lost-port test below names 2 as
    // COM2).
    dlg->portList()->refresh(2);
    // Cleared here so that the check below shows Connect setting it again, ready to centre the map
    // on the first fix.
    dlg->map()->setCentreOnNextFix(false);
    press(1007, PAGE_CONTROL);
    ASSERT_TRUE(dlg->dataLink()->is_open());
    EXPECT_TRUE(button(1007)->lit);
    // While connected, 1014 (Replay, as the next test calls it) is disabled and 1015 shows its
    // disconnect caption.
    EXPECT_FALSE(button(1014)->isEnabled());
    EXPECT_EQ(button(1015)->text(), "Disconect");
    EXPECT_TRUE(dlg->map()->centreOnNextFix());
    // A second Connect on an open port only raises the error box.
    press(1007, PAGE_CONTROL);
    EXPECT_EQ(closeBoxes(), QStringList {"ERROR|COM has  been opened!"});

    // Periodic frames go into the log byte for byte; replies do not.
    const std::uint8_t photo[] = {1, 2, 3};
    const std::uint8_t ack[] = {0xD2, 0x00};
    Bytes wire(32);
    wire.resize(wire::buildFrame(0xF4, photo, 3, wire.data()));
    // QByteArray::number writes each byte in decimal, so the line reads "#DATA4" then ",n" for
    // every byte from index 2 to the end, then CRLF.
    QByteArray line("#DATA4"); // the body: the frame from its length byte on
    for (std::size_t i = 2; i < wire.size(); ++i)
        line += "," + QByteArray::number(wire[i]);
    line += "\r\n";
    Bytes reply(32);
    reply.resize(wire::buildFrame(0xFA, ack, 2, reply.data()));
    // The reply goes out in the same write right after the periodic frame, so the log must pick
    // out the one and skip the other.
    wire.insert(wire.end(), reply.begin(), reply.end());
    ASSERT_TRUE(pty.write(wire));
    // Gives the station time to read and log both frames before it disconnects.
    processFor(200);

    dlg->dataLink()->setReplayStopped(false); // as while a replay runs
    press(1015, PAGE_CONTROL);
    EXPECT_FALSE(dlg->dataLink()->is_open());
    EXPECT_TRUE(dlg->dataLink()->replayStopped());
    EXPECT_TRUE(button(1007)->isEnabled() && button(1014)->isEnabled());
    EXPECT_FALSE(button(1007)->lit || button(1014)->lit);
    QFile log("flight.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log holds exactly the one periodic line and nothing of the reply.
    EXPECT_EQ(log.readAll(), line);
}

// A link standing where the operator named the log is not written
// through: the log's error says why, and the port opens all the same.
TEST_F(Commands, ALinkNamedAsTheLogIsToldAndNotFollowed)
{
    QFile target("elsewhere.txt");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("keep");
    target.close();
    // flight.log is made a symbolic link to elsewhere.txt, so a log opened through it would
    // overwrite "keep".
    ASSERT_TRUE(QFile::link("elsewhere.txt", "flight.log"));
    dlg->chooseLogFile = [] { return QDir().absoluteFilePath("flight.log"); };
    dlg->portList()->refresh(2);
    press(1007, PAGE_CONTROL);
    EXPECT_TRUE(dlg->dataLink()->is_open());
    // The port is open but runs without a flight log; the target still reading "keep" shows that
    // nothing was written through the link.
    EXPECT_EQ(dlg->dataLink()->flightLog(), nullptr);
    EXPECT_EQ(closeBoxes(), QStringList {"Corvane|Log File Error!"});
    EXPECT_EQ(dlg->statusMessage().text, "Log File Error! (it is a link, which is not followed)");
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "keep");
}

TEST_F(Commands, TheLogIsMadeOnlyForAPortThatOpened)
{
    dlg->chooseLogFile = [] { return QDir().absoluteFilePath("flight.log"); };
    std::vector<int> failed; // instead of the failure box, which waits for the operator
    dlg->dataLink()->reportOpenFailure = [&](int port) { failed.push_back(port); };
    dlg->portList()->refresh(9); // no device behind it
    press(1007, PAGE_CONTROL);
    // Exactly one failure, reported for port 9, and the log file is never created.
    EXPECT_EQ(failed, std::vector<int> {9});
    EXPECT_FALSE(dlg->dataLink()->is_open());
    EXPECT_FALSE(QFile::exists("flight.log"));
    EXPECT_EQ(dlg->dataLink()->flightLog(), nullptr);
    EXPECT_TRUE(button(1014)->isEnabled()); // Replay stays available
    // The proposed name is "flight-", the date joined by hyphens, a hyphen, the time as six digits
    // with no separators, then ".log".
    EXPECT_EQ(FlightLog::proposedName(QDateTime(QDate(2026, 12, 12), QTime(18, 5, 9))), "flight-2026-12-12-180509.log");
}

TEST_F(Commands, ClosingWhileConnectedAsksFirst)
{
    int asked = 0;
    bool answer = false;
    // Counts the questions; `answer` decides whether the window may close.
    dlg->confirmClose = [&] {
        ++asked;
        return answer;
    };
    openPort();
    ASSERT_TRUE(dlg->dataLink()->is_open());
    // Refused: close returns false and the link and the window's ticks go on.
    EXPECT_FALSE(dlg->close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dlg->dataLink()->is_open());
    EXPECT_TRUE(dlg->isInitialised()); // still ticking
    answer = true;
    // Allowed on the second question, which shows it is asked at every close while connected.
    EXPECT_TRUE(dlg->close());
    EXPECT_EQ(asked, 2);
    // Without a link it closes as ever, unasked (as every other close here).
}

TEST_F(Commands, ALostPortIsToldAndConnectGoesDark)
{
    dlg->chooseLogFile = [] { return QDir().absoluteFilePath("flight.log"); };
    dlg->portList()->refresh(2);
    press(1007, PAGE_CONTROL);
    ASSERT_TRUE(dlg->dataLink()->is_open());
    ASSERT_TRUE(button(1007)->lit);
    // Hanging up the far end is how the port is lost; the station notices it alone within 3000 ms.
    pty.hangUp();
    ASSERT_TRUE(processUntil([&] { return !dlg->dataLink()->is_open(); }, 3000));
    EXPECT_FALSE(button(1007)->lit);
    EXPECT_TRUE(button(1014)->isEnabled());
    EXPECT_EQ(dlg->statusMessage().text, "COM2 was lost: the link is closed.");
    EXPECT_EQ(closeBoxes(), QStringList {"ERROR|COM2 was lost: the link is closed."});
    // Losing the port also drops the flight log.
    EXPECT_EQ(dlg->dataLink()->flightLog(), nullptr);

    // Connected again: the line no longer says the port is lost.
    TestPty again;
    ASSERT_TRUE(again.linkAs(2));
    openPort();
    ASSERT_TRUE(dlg->dataLink()->is_open());
    EXPECT_TRUE(processUntil([&] { return dlg->statusMessage().text.isEmpty(); }, 2000))
        << dlg->statusMessage().text.toStdString();
}

TEST_F(Commands, ACommandsSendingMessageGoesWhenItIsAnswered)
{
    openPort();
    ASSERT_TRUE(dlg->dataLink()->is_open());
    // The window's own ticks, by hand, at the turns that matter.
    auto tickAt = [&](int counter) {
        dlg->setTickCounter(counter);
        QTimerEvent e(dlg->tickTimerId());
        QCoreApplication::sendEvent(dlg.get(), &e);
    };
    press(ControlPage::ReturnHome, PAGE_CONTROL);
    tickAt(0); // sent, the first time
    EXPECT_TRUE(dlg->statusMessage().text.contains("Retry Time is 0")) << dlg->statusMessage().text.toStdString();
    // The answer comes (as the aircraft's acknowledgement sets it); the
    // queue completes the command at its next turn, the strip is drawn before.
    dlg->controls().sender(PAGE_CONTROL, ControlPage::ReturnHome)->setAcknowledged(true);
    tickAt(10);
    // At count 10 the line is drawn empty. At 20 the queue completes the acknowledged command and
    // says so.
    EXPECT_EQ(dlg->statusMessage().text, "");
    tickAt(20);
    EXPECT_TRUE(dlg->statusMessage().text.endsWith("is successful.")) << dlg->statusMessage().text.toStdString();
}

TEST_F(Commands, TopStrip)
{
    CDlgTools *panel = dlg->toolPanel();
    ASSERT_TRUE(panel->isVisible());
    // Pressed on the main window, 1007 is ShowTools: it hides the panel, unlights, and shows its
    // "ShowTools" caption.
    press(1007, PAGE_MAIN);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(dlg->topButton(1007)->lit);
    EXPECT_EQ(dlg->topButton(1007)->text(), "ShowTools");
    press(1007, PAGE_MAIN);
    EXPECT_TRUE(panel->isVisible() && dlg->topButton(1007)->lit);

    const bool sound = dlg->soundOn();
    press(1009, PAGE_MAIN);
    EXPECT_EQ(dlg->soundOn(), !sound);
    EXPECT_EQ(dlg->topButton(1009)->lit, !sound);

    // Open: a cancelled dialog changes nothing; a chosen geoset opens with
    // the working directory where it was.
    dlg->chooseGeoset = [] { return QString(); };
    // OnCommand returns -1 when the geoset chooser is cancelled and 0 when a geoset is opened.
    EXPECT_EQ(dlg->OnCommand(1006, PAGE_MAIN), -1);
    QDir().mkpath("other");
    // The geoset is copied along with the land.json that sits beside it in Asia Map.
    QFile::copy("Asia Map/ASIA.gst", "other/b.gst");
    QFile::copy("Asia Map/land.json", "other/land.json");
    const QString here = QDir::currentPath();
    dlg->chooseGeoset = [] {
        QDir::setCurrent("other"); // as a dialog may leave it
        return QDir().absoluteFilePath("b.gst");
    };
    EXPECT_EQ(dlg->OnCommand(1006, PAGE_MAIN), 0);
    // The chooser moved the working directory into "other"; opening the geoset must restore it,
    // since the tests' relative paths depend on it.
    EXPECT_EQ(QDir::currentPath(), here);
    ASSERT_TRUE(waitForMap(dlg->mapArea()));
    EXPECT_TRUE(dlg->mapArea()->geoset().path.endsWith("other/b.gst"));
}

TEST_F(Commands, ShowToolsBringsAStrayPanelBack)
{
    CDlgTools *panel = dlg->toolPanel();
    const QRect screen = panel->screen()->availableGeometry();
    // Dragged off screen while shown, or hidden there: ShowTools shows it whole.
    for (bool shown : {true, false}) {
        panel->setVisible(shown);
        panel->move(screen.right() + 500, screen.bottom() + 500);
        press(MainWindow::ShowTools, PAGE_MAIN);
        EXPECT_TRUE(panel->isVisible()) << shown;
        EXPECT_TRUE(screen.contains(panel->frameGeometry())) << shown;
        EXPECT_TRUE(dlg->topButton(MainWindow::ShowTools)->lit) << shown;
    }
}

TEST_F(Commands, TheReplayBarIgnoresClicksWithoutAReplay)
{
    auto *bar = qobject_cast<QProgressBar *>(dlg->toolPanel()->control(PAGE_CONTROL, ControlPage::ReplayProgress));
    ASSERT_NE(bar, nullptr);
    const int before = bar->value();
    const int seek = dlg->replay()->control().seekPercent;
    // A click three quarters along the bar would seek if a replay ran; with none, neither the bar
    // nor the seek percent moves.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 3 / 4, bar->height() / 2));
    EXPECT_EQ(bar->value(), before);
    EXPECT_EQ(dlg->replay()->control().seekPercent, seek);
}

TEST_F(Commands, LanguageSwitchesBackAndForth)
{
    CDlgTools *panel = dlg->toolPanel();
    auto *mix = qobject_cast<QComboBox *>(panel->control(PAGE_PARAM2, 1025));
    ASSERT_NE(mix, nullptr);
    // A chosen entry that must survive both switches; the list's texts change language, its index
    // must not.
    mix->setCurrentIndex(3);
    // Twelve texts in order: the top Language button, Connect, a Tools caption, a Route caption,
    // the mix entry, two table strings, then the five tabs (index 7 is the first tab).
    auto state = [&] {
        QStringList s;
        s << dlg->topButton(1008)->text() << panel->button(PAGE_CONTROL, 1007)->text()
          << panel->controlText(PAGE_TOOLS, 1502) << panel->controlText(PAGE_ROUTE, 1092) << mix->currentText()
          << LanguageTable::instance().text(83) << LanguageTable::instance().statusFormat(LanguageTable::FORMAT_FAILED);
        for (int i = 0; i < panel->tabs()->count(); ++i)
            s << panel->tabs()->tabText(i);
        return s;
    };
    const QStringList english = state();
    EXPECT_EQ(english,
              QStringList({"Language", "Connect", "Roaming", "Route", "ELE AND AIL MIX(ALI&RUD NAV)",
                           "Please Open Map First!!", "Command <%s> is failed,Any respond has not been received.",
                           "Control", "Tools", "Param1", "Param2", "Route"}));
    press(1008, PAGE_MAIN);
    const QStringList chinese = state();
    EXPECT_EQ(chinese[0], QString::fromUtf8("语言切换"));
    EXPECT_EQ(chinese[2], QString::fromUtf8("抓手"));
    EXPECT_EQ(chinese[4], QString::fromUtf8("升降&副翼混控(副翼&方向 导航)"));
    EXPECT_EQ(chinese[7], QString::fromUtf8("控制"));
    EXPECT_TRUE(dlg->topButton(1008)->lit);
    // The switch marks Control page buttons to be redrawn, so their captions change at once.
    EXPECT_TRUE(panel->button(PAGE_CONTROL, 1001)->forceRedraw);
    press(1008, PAGE_MAIN);
    // Switching back gives every text exactly as before.
    EXPECT_EQ(state(), english);
    EXPECT_EQ(mix->currentIndex(), 3);
}

TEST_F(Commands, SettingsAreCollectedAtClose)
{
    CDlgTools *panel = dlg->toolPanel();
    // Route fields saved as whole numbers: the list below keeps 25 of "25.678" and -12 of "
    // -12abc".
    panel->setControlText(PAGE_ROUTE, 1075, "25.678");
    panel->setControlText(PAGE_ROUTE, 1076, "  -12abc");
    // Port 5 is saved even though no device answers to it.
    dlg->portList()->refresh(5); // kept, though nothing answers to it here
    panel->selectEntry(PAGE_CONTROL, 1006, 1);
    press(1008, PAGE_MAIN); // Chinese
    dlg->close();
    Settings saved;
    LoadSettings(saved);
    // close() collects every setting, and LoadSettings reads back the fourteen saved values.
    EXPECT_EQ(saved.values, (std::array<int, 14> {0, 4, 1, 8, 0, 8, 2, 0, 25, -12, 200, 200, 200, 0}));
}

class CommandsWithSettings : public Commands {
protected:
    // The settings are saved before the base SetUp, so the station finds them when it starts.
    void SetUp() override
    {
        Settings s;
        // Language 0 starts the station in Chinese, as the captions checked below show.
        s[Settings::Language] = 0;
        s[Settings::Baud] = 2;
        s[Settings::InstSetting] = 1;
        s[Settings::Alti] = 350;
        s[Settings::SoundON] = 1;
        s[Settings::ReplaySpeed] = 40; // no such entry: the default
        ASSERT_TRUE(SaveSettings(s));
        Commands::SetUp();
    }
};

TEST_F(CommandsWithSettings, AppliedAtStartUp)
{
    CDlgTools *panel = dlg->toolPanel();
    // Baud 2 selects "115200", and Alti 350 fills Route field 1077.
    EXPECT_EQ(panel->controlText(PAGE_CONTROL, 1006), "115200");
    EXPECT_EQ(panel->controlText(PAGE_PARAM2, 1031), QString::fromUtf8("向左"));
    EXPECT_EQ(qobject_cast<QComboBox *>(panel->control(PAGE_CONTROL, 1029))->currentIndex(), 8);
    EXPECT_EQ(panel->controlText(PAGE_ROUTE, 1077), "350");
    EXPECT_TRUE(dlg->soundOn());
    EXPECT_EQ(panel->button(PAGE_CONTROL, 1007)->text(), QString::fromUtf8("连接"));
    EXPECT_EQ(LanguageTable::instance().text(79), QString::fromUtf8("错误"));
}

class CommandsWithoutMap : public Commands {
    // The station starts with no map open.
    bool withMap() const override { return false; }
};

TEST_F(CommandsWithoutMap, ConnectNeedsTheMap)
{
    bool asked = false;
    dlg->chooseLogFile = [&] {
        asked = true;
        return QString("x.log");
    };
    // Connect on the Control page and 1011 on the Route page each refuse with the same box, and
    // the file chooser is never asked, so the map check comes before the log is chosen.
    press(1007, PAGE_CONTROL);
    press(1011, PAGE_ROUTE);
    EXPECT_EQ(closeBoxes(), QStringList(2, "ERROR|Please Open Map First!!"));
    EXPECT_FALSE(asked);
    EXPECT_FALSE(dlg->dataLink()->is_open());
}

} // namespace
