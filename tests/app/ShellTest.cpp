// The main window on the offscreen platform: layout, resizing, the tick,
// the render-context failure path and the release of an open link.
#include "dxui/CButtonDx.h"
#include "dxui/CDlgTools.h"
#include "app/CMapDlg.h"
#include "terrova/MapWidget.h"
#include "dxui/DxDispatch.h"
#include "MessageLoop.h"
#include "FakeControls.h"
#include "Pty.h"
#include "SimProcess.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <poll.h>

namespace {

// Asks the event dispatcher for the timers registered on owner, and looks for the given id among
// them.
bool hasTimer(QObject *owner, int id)
{
    for (const auto &info : QAbstractEventDispatcher::instance()->registeredTimers(owner))
        if (info.timerId == id)
            return true;
    return false;
}

TEST(Shell, StartUpLaysOutTheScreen)
{
    CMapDlg dlg;
    std::uint32_t clearColourAtCreation = 0;
    // The wrapper records the clear colour as it is when creation is asked for, then hands the
    // work to CreateDxContext.
    dlg.setRenderContextFactory([&](QWidget *window, DxContext &context) {
        clearColourAtCreation = context.clearColour;
        CreateDxContext(window, context);
    });
    dlg.initDialog();
    processFor(50);
    ASSERT_TRUE(dlg.isInitialised());
    EXPECT_TRUE(dlg.isMaximized());
    EXPECT_EQ(dlg.windowTitle(), "Corvane");
    EXPECT_FALSE(dlg.windowIcon().isNull());

    const QRect client = dlg.rect();
    EXPECT_EQ(dlg.leftPanel()->objectName(), "1004");
    // The left panel runs from y 24 to the bottom and is 320 wide.
    EXPECT_EQ(dlg.leftPanel()->geometry(), QRect(0, 24, 320, client.height()));
    EXPECT_EQ(dlg.flightDisplaySurface()->objectName(), "1026");
    EXPECT_EQ(dlg.flightDisplaySurface()->geometry(), QRect(0, 24, 320, 216));
    ASSERT_NE(dlg.mapArea(), nullptr);
    EXPECT_EQ(dlg.mapArea()->objectName(), "102");
    // QRect(QPoint, QPoint) takes inclusive corners, so the map is client.width() - 320 wide. For
    // a 1280-wide client that is 960.
    EXPECT_EQ(dlg.mapArea()->geometry(), QRect(QPoint(320, 24), QPoint(client.width() - 1, client.height() - 1)));

    struct Button {
        int id;
        const char *caption;
        int x;
    } buttons[] = {{1006, "Open", 0}, {1007, "ShowTools", 79}, {1008, "Language", 159}, {1009, "Sound SW", 238}};
    for (const Button &b : buttons) {
        QPushButton *button = dlg.findChild<QPushButton *>(QString::number(b.id));
        ASSERT_NE(button, nullptr) << b.id;
        // Lookup by object name and topButton must give the same widget.
        EXPECT_EQ(button, dlg.topButton(b.id));
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_EQ(button->geometry(), QRect(b.x, 0, 78, 21)) << b.id;
    }
    ASSERT_NE(dlg.renderContext(), nullptr);
    // The back buffer is at least 1024 in each direction, whatever the window size.
    EXPECT_GE(dlg.renderContext()->backBuffer.width(), 1024);
    EXPECT_GE(dlg.renderContext()->backBuffer.height(), 1024);
    EXPECT_EQ(clearColourAtCreation, 0xFF6495EDu);
    ASSERT_NE(dlg.dataLink(), nullptr);
    EXPECT_FALSE(dlg.dataLink()->is_open());
    // The tick timer is already registered on the dialog when initDialog returns.
    EXPECT_TRUE(hasTimer(&dlg, dlg.tickTimerId()));
}

TEST(Shell, ResizeMovesOnlyThePanelBottomAndTheMapEdges)
{
    CMapDlg dlg;
    dlg.initDialog();
    processFor(20);
    // Leaves the maximised state so that resize takes effect.
    dlg.showNormal();
    dlg.resize(900, 600);
    processFor(20);
    const QRect panel = dlg.leftPanel()->geometry();
    const QRect surface = dlg.flightDisplaySurface()->geometry();
    const QRect map = dlg.mapArea()->geometry();
    const QRect open = dlg.topButton(1006)->geometry();

    dlg.resize(1000, 650);
    processFor(20);
    ASSERT_EQ(dlg.rect().size(), QSize(1000, 650));
    // Growing by 100×50: the panel grows only in height, the map grows in both directions, and the
    // flight display and top buttons keep their places.
    EXPECT_EQ(dlg.leftPanel()->geometry(), panel.adjusted(0, 0, 0, 50));
    EXPECT_EQ(dlg.mapArea()->geometry(), map.adjusted(0, 0, 100, 50));
    EXPECT_EQ(dlg.flightDisplaySurface()->geometry(), surface);
    EXPECT_EQ(dlg.topButton(1006)->geometry(), open);

    dlg.resize(800, 500); // shrinking moves them back
    processFor(20);
    // From 900×600 to 800×500: the panel and the map shrink by 100 in height, and the map also
    // loses 100 in width.
    EXPECT_EQ(dlg.leftPanel()->geometry(), panel.adjusted(0, 0, 0, -100));
    EXPECT_EQ(dlg.mapArea()->geometry(), map.adjusted(0, 0, -100, -100));
}

TEST(Shell, TickCountsAndWrapsAndForeignTimersAreKilled)
{
    CMapDlg dlg;
    dlg.initDialog();
    const int foreign = dlg.startTimer(5);
    ASSERT_TRUE(hasTimer(&dlg, foreign));
    // A timer started on the dialog by anyone else is killed within 2 s, while the tick timer
    // stays.
    ASSERT_TRUE(processUntil([&] { return !hasTimer(&dlg, foreign); }, 2000));
    EXPECT_TRUE(hasTimer(&dlg, dlg.tickTimerId()));

    // Drive the tick by hand up to the wrap.
    QTimerEvent tick(dlg.tickTimerId());
    // From 39990, nine ticks reach 39999 and the tenth wraps to 0. The counter runs from 0 to
    // 39999.
    dlg.setTickCounter(39990);
    for (int i = 0; i < 9; ++i)
        QCoreApplication::sendEvent(&dlg, &tick);
    EXPECT_EQ(dlg.tickCounter(), 39999);
    QCoreApplication::sendEvent(&dlg, &tick);
    EXPECT_EQ(dlg.tickCounter(), 0);
    QCoreApplication::sendEvent(&dlg, &tick);
    EXPECT_EQ(dlg.tickCounter(), 1);

    // The real timer runs at 25 ms: a quarter second brings several ticks.
    const int before = dlg.tickCounter();
    processFor(250);
    // At 25 ms a quarter second gives ten ticks on paper. Asking for three leaves room for a slow
    // scheduler.
    EXPECT_GE(dlg.tickCounter() - before, 3);
}

TEST(Shell, RenderContextFailureIsShownAndNothingElseIsMade)
{
    CMapDlg dlg;
    dlg.setRenderContextFactory(
        [](QWidget *, DxContext &) { throw CDxException(QStringLiteral("Failed to creat Direct3D Device!")); });
    QString shownText, shownTitle;
    // The single shot runs inside the modal box's own event loop. It reads the box and accepts it,
    // so initDialog can return.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        shownTitle = box->windowTitle();
        box->accept();
    });
    dlg.initDialog();
    EXPECT_EQ(shownText, "Failed to creat Direct3D Device!");
    EXPECT_EQ(shownTitle, "ERROR");
    // After the failure, no back buffer, link or map is made, and the dialog is not marked as
    // initialised.
    EXPECT_EQ(dlg.renderContext(), nullptr);
    EXPECT_EQ(dlg.dataLink(), nullptr);
    EXPECT_EQ(dlg.mapArea(), nullptr);
    EXPECT_FALSE(dlg.isInitialised());
    // What runs later copes with the missing objects.
    platform::post(&dlg.messages(), platform::MSG_SERIAL_DATA, 1, 0);
    QTimerEvent tick(dlg.tickTimerId());
    QCoreApplication::sendEvent(&dlg, &tick);
    dlg.resize(700, 500);
    processFor(20);
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());

    // Any other failure skips the rest without a box.
    CMapDlg quiet;
    // There is no box closer here. If a box were shown for a plain std::runtime_error, initDialog
    // would block.
    quiet.setRenderContextFactory([](QWidget *, DxContext &) { throw std::runtime_error("no"); });
    quiet.initDialog();
    EXPECT_EQ(quiet.renderContext(), nullptr);
    EXPECT_EQ(quiet.dataLink(), nullptr);
}

TEST(Shell, DrawRequestsRunOnTheWindowAndFailuresAreShown)
{
    CMapDlg dlg;
    dlg.initDialog();
    bool ran = false;
    const DxDrawCall draw = [&] { ran = true; };
    // The WParam carries a pointer to a draw call on the stack. The call is sent rather than
    // posted, so ran is set when send returns while draw is still alive.
    platform::send(&dlg.messages(), platform::MSG_RUN_ON_UI, reinterpret_cast<platform::WParam>(&draw), 0);
    EXPECT_TRUE(ran);

    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    // A CDxException thrown by a draw call is shown as an ERROR box instead of ending the station.
    const DxDrawCall failing = [] { throw CDxException(QStringLiteral("m_pFont is NULL")); };
    platform::send(&dlg.messages(), platform::MSG_RUN_ON_UI, reinterpret_cast<platform::WParam>(&failing), 0);
    EXPECT_EQ(shown, "ERROR|m_pFont is NULL");
    EXPECT_TRUE(dlg.isVisible()); // the station goes on
}

TEST(Shell, CloseStopsTheTickAndEscapeDoesNot)
{
    CMapDlg dlg;
    dlg.initDialog();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape is sent to the dialog but does not close it.
    QCoreApplication::sendEvent(&dlg, &escape);
    processFor(20);
    EXPECT_TRUE(dlg.isVisible());
    const int timer = dlg.tickTimerId();
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    // Closing removes the tick timer and ends the dialog as Accepted.
    EXPECT_FALSE(hasTimer(&dlg, timer));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(Shell, DestroyingTheWindowClosesAnOpenPort)
{
    ScratchFolder scratch;
    TestPty pty;
    ASSERT_TRUE(pty.linkAs(2));
    auto dlg = std::make_unique<CMapDlg>();
    dlg->initDialog();
    dlg->dataLink()->toggle(2, 19200, &dlg->messages());
    ASSERT_TRUE(dlg->dataLink()->is_open());
    // Destroying the window closes the port. The master side of the pty then sees POLLHUP within a
    // second.
    dlg.reset();
    // The terminal side is closed: its far end reports a hang-up.
    pollfd pfd {pty.masterFd(), POLLIN, 0};
    ASSERT_EQ(poll(&pfd, 1, 1000), 1);
    EXPECT_TRUE(pfd.revents & POLLHUP);
}

TEST(Shell, TopStripButtonsPostOperatorCommands)
{
    CMapDlg dlg;
    dlg.initDialog();
    std::vector<std::pair<platform::WParam, platform::LParam>> commands;
    // The handler records the operator commands instead of acting on them.
    dlg.messages().setHandler(platform::MSG_OPERATOR_COMMAND, [&](platform::WParam w, platform::LParam l) {
        commands.emplace_back(w, l);
        return platform::LResult(0);
    });
    auto mouse = [](QWidget *w, QEvent::Type type, QPoint at) {
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    };
    CButtonDx *sound = dlg.topButton(1009);
    mouse(sound, QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_EQ(sound->drawState, CButtonDx::STATE_PRESSED);
    // A release far outside still posts the command. It shows the button as normal again.
    mouse(sound, QEvent::MouseButtonRelease, QPoint(400, 300)); // released far outside
    EXPECT_EQ(sound->drawState, CButtonDx::STATE_NORMAL);       // sound is off until the operator turns it on
    dlg.topButton(1006)->click();                               // from the keyboard
    // Commands are posted, so nothing arrives until the event loop runs. They then arrive in press
    // order: 1009, then 1006.
    EXPECT_TRUE(commands.empty());                              // posted, not sent
    processFor(20);
    EXPECT_EQ(commands, (std::vector<std::pair<platform::WParam, platform::LParam>> {{1009, 0}, {1006, 0}}));
}

} // namespace

namespace {

TEST(Shell, PortFailureShowsTheComBox)
{
    ScratchFolder scratch; // no ports folder: COM7 falls back to /dev/ttyS6
    CMapDlg dlg;
    dlg.initDialog();
    QStringList boxes;
    auto closeBox = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box) {
            boxes << box->windowTitle() + "|" + box->text() + "|" + QString::number(box->standardButtons());
            box->accept();
        }
    };
    for (int port : {0, 1025}) {
        // Queued before each toggle, because the COM box is modal and toggle returns only once it
        // is accepted.
        QTimer::singleShot(0, closeBox);
        dlg.dataLink()->toggle(port, 19200, &dlg.messages());
        EXPECT_FALSE(dlg.dataLink()->is_open());
    }
    // Each refused port gets a box titled with its number, with the text ERROR and only an Ok
    // button.
    EXPECT_EQ(boxes, (QStringList {"Com0|ERROR|" + QString::number(QMessageBox::Ok),
                                   "Com1025|ERROR|" + QString::number(QMessageBox::Ok)}));
}

} // namespace

namespace {

TEST(Shell, MainWindowFliesWithTheSimulatedAircraft)
{
    ScratchFolder scratch;
    SimProcess aircraft(4);
    ASSERT_TRUE(aircraft.ready());
    CMapDlg dlg;
    dlg.initDialog();
    dlg.dataLink()->toggle(4, 115200, &dlg.messages());
    ASSERT_TRUE(dlg.dataLink()->is_open());
    // Frames flow through the window's own handlers into the vehicle state.
    ASSERT_TRUE(processUntil([&] { return dlg.telemetry().position_valid && dlg.telemetry().clock_year != 0; }, 5000));
    EXPECT_NEAR(dlg.telemetry().latitude, 25.0, 0.01);
    EXPECT_NEAR(dlg.telemetry().longitude, 110.0, 0.01);
    EXPECT_TRUE(dlg.telemetry().mode_circle);
    // The tool panel's buttons mirror what the aircraft reports.
    ASSERT_NE(dlg.toolPanel(), nullptr);
    EXPECT_TRUE(dlg.toolPanel()->isLit(PAGE_CONTROL, 1018)); // Circle
    EXPECT_TRUE(dlg.toolPanel()->isLit(PAGE_CONTROL, 1084)); // NAV
    EXPECT_FALSE(dlg.toolPanel()->isLit(PAGE_CONTROL, 1086));
    // Two-state captions follow the aircraft's report, in the table's words.
    EXPECT_TRUE(dlg.toolPanel()->isLit(PAGE_CONTROL, 1001));
    EXPECT_EQ(dlg.toolPanel()->button(PAGE_CONTROL, 1001)->text(), "Auto Photo");

    // A command goes out on the window's own timer and comes back acknowledged.
    FakeControls controls; // stands for the tool panel's pages
    // Acknowledgements now land on FakeButton, so the test can see the RTH command finish.
    dlg.decoder()->setControls(&controls);
    FakeButton &rth = controls.button(PAGE_CONTROL, 1087, "RTH");
    rth.ack = false;
    // The RTH command is queued on the link and sent by the window's timer. The queue empties only
    // when it has been acknowledged.
    submit_command("RTH", dlg.dataLink(), &rth, {0xD4, 0x00});
    ASSERT_TRUE(processUntil([&] { return dlg.commandQueue().empty(); }, 5000));
    EXPECT_EQ(dlg.statusMessage().text, "Command <RTH> is successful.");
    EXPECT_TRUE(dlg.statusMessage().status_refresh_pending);
    ASSERT_TRUE(processUntil([&] { return dlg.telemetry().mode_rth; }, 3000));
    EXPECT_TRUE(QFile::exists("Command.log"));
    // Detached before controls is destroyed. dlg was declared earlier, so it lives longer, and
    // must not keep a pointer to the destroyed controls.
    dlg.decoder()->setControls(nullptr);
}

} // namespace
