// The tool panel and the snapping dialogs: docking geometry as functions,
// the pages as built, and the panel's behaviour on the offscreen platform.
#include "dxui/CButtonDx.h"
#include "dxui/CDlgDx.h"
#include "dxui/CDlgTools.h"
#include "dxui/CGroupBoxDx.h"
#include "dxui/CProgressCtrlDx.h"
#include "dxui/CStaticDx.h"
#include "MessageLoop.h"
#include "controls/ControlIds.h"
#include "platform/Messages.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QRect PARENT(100, 100, 800, 600); // right edge 900, bottom 700

TEST(Snapping, NineSnapsTenDoesNot)
{
    const QRect panel(0, 200, 256, 512);
    DockState dock;
    // The panel's right edge is at −165 + 255 = 90, so right() + 1 is 91, nine pixels short of the
    // parent's left edge at 100. It snaps to 100. The offset is the panel's y 200 minus the
    // parent's y 100.
    QRect near = snapToParent(panel.translated(100 - 256 - 9, 0), panel.translated(-500, 0), PARENT, dock);
    EXPECT_EQ(near.right() + 1, 100); // flush against the parent's left edge
    EXPECT_EQ(dock.dockSide, DOCK_LEFT);
    EXPECT_TRUE(dock.docked);
    EXPECT_EQ(dock.dockOffset, 100);

    // At ten pixels the rectangle comes back as given, and the dock state is reset to free.
    QRect far = snapToParent(panel.translated(100 - 256 - 10, 0), panel, PARENT, dock);
    EXPECT_EQ(far, panel.translated(100 - 256 - 10, 0));
    EXPECT_EQ(dock.dockSide, DOCK_FREE);
    EXPECT_FALSE(dock.docked);

    // Beside on the right, with the top pulled flush.
    QRect right = snapToParent(QRect(905, 106, 256, 300), QRect(0, 0, 256, 300), PARENT, dock);
    EXPECT_EQ(right, QRect(900, 100, 256, 300));
    EXPECT_EQ(dock.dockSide, DOCK_RIGHT);
    EXPECT_EQ(dock.dockOffset, 0);
}

TEST(Snapping, BelowFollowsTheParentWithItsOffset)
{
    DockState dock;
    // y 703 is 3 below the parent's bottom (700), so it is pulled up to 700. The offset is the
    // horizontal one: x 200 − 100.
    const QRect snapped = snapToParent(QRect(200, 703, 256, 200), QRect(0, 0, 256, 200), PARENT, dock);
    EXPECT_EQ(snapped, QRect(200, 700, 256, 200));
    EXPECT_EQ(dock.dockSide, DOCK_BELOW);
    EXPECT_EQ(dock.dockOffset, 100);
    const QRect moved = PARENT.translated(-50, 30);
    // The parent moved by (−50, +30), so the panel lands at x 100 − 50 + 100 = 150 and y 130 + 600
    // = 730.
    EXPECT_EQ(followParent(snapped, dock, moved), QRect(150, 730, 256, 200));

    DockState free;
    // A free dock state leaves the rectangle where it is.
    EXPECT_EQ(followParent(snapped, free, moved), snapped);
}

TEST(Snapping, InsideRestsThirtyAboveTheBottom)
{
    for (int gap : {21, 30, 39}) {
        DockState dock;
        // Each gap puts the bottom inside the parent, between 21 and 39 above its bottom. For
        // example, gap 21 gives y 379, and the snap moves it to y 370, so its bottom is at 670.
        const QRect snapped = snapToParent(QRect(400, 700 - gap - 300, 256, 300), QRect(0, 0, 256, 300), PARENT, dock);
        EXPECT_EQ(snapped.y() + snapped.height(), 670) << gap;
        EXPECT_EQ(dock.dockSide, DOCK_INSIDE) << gap;
    }
    DockState dock;
    // A gap of 40 is out of range and leaves the panel free.
    snapToParent(QRect(400, 700 - 40 - 300, 256, 300), QRect(0, 0, 256, 300), PARENT, dock);
    EXPECT_EQ(dock.dockSide, DOCK_FREE);
}

TEST(Snapping, AboveWinsOverBeside)
{
    // At the parent's top-left corner, overlapping it by 5 pixels each way:
    // both the beside and the above rules snap; above is what remains.
    DockState dock;
    // The right edge, −95 + 200 = 105, overlaps the parent's left edge (100) by 5, and the bottom
    // overlaps its top (100) by 5. Both become flush, and the offset is x −100 minus the parent's
    // x 100.
    const QRect snapped = snapToParent(QRect(-95, -95, 200, 200), QRect(0, 0, 200, 200), PARENT, dock);
    EXPECT_EQ(snapped, QRect(-100, -100, 200, 200));
    EXPECT_EQ(dock.dockSide, DOCK_ABOVE);
    EXPECT_EQ(dock.dockOffset, -200);

    // A resize keeps the far edge where it was.
    const QRect resized = snapToParent(QRect(904, 100, 300, 200), QRect(904, 100, 256, 200), PARENT, dock);
    EXPECT_EQ(resized.x(), 900);
    EXPECT_EQ(resized.x() + resized.width(), 1204);
}

// The panel has no parent and is deleted in TearDown. It is shown before BuildPages, so the pages
// are built into a visible panel.
class Panel : public ::testing::Test {
protected:
    QWidget main;
    DxContext dx;
    CDlgTools *panel = nullptr;
    void SetUp() override
    {
        main.resize(1024, 768);
        CreateDxContext(&main, dx);
        panel = new CDlgTools;
        panel->setRenderContext(&dx);
        panel->setOwnerPointer(&panel);
        panel->show();
        panel->BuildPages();
    }
    void TearDown() override { delete panel; }

    // findChildren searches the whole tree, so buttons inside group frames count towards their
    // page too.
    template <typename T> int count(int templateId) const
    {
        int n = 0;
        for (QObject *child : panel->page(templateId)->findChildren<QObject *>())
            n += qobject_cast<T *>(child) != nullptr;
        return n;
    }
};

TEST_F(Panel, PagesHoldTheirControls)
{
    struct Expected {
        int templateId, buttons, statics, groups;
    } pages[] = {{147, 25, 0, 3}, {148, 12, 0, 1}, {149, 17, 24, 3}, {150, 10, 6, 4}, {151, 16, 5, 1}};
    for (const Expected &e : pages) {
        ASSERT_NE(panel->page(e.templateId), nullptr) << e.templateId;
        EXPECT_EQ(count<CButtonDx>(e.templateId), e.buttons) << e.templateId;
        EXPECT_EQ(count<CStaticDx>(e.templateId), e.statics) << e.templateId;
        EXPECT_EQ(count<CGroupBoxDx>(e.templateId), e.groups) << e.templateId;
    }
    EXPECT_EQ(panel->size(), QSize(256, 512));
    // The five pages 147 to 151 are the tabs at indices 0 to 4.
    EXPECT_EQ(panel->tabs()->count(), 5);
    EXPECT_EQ(panel->tabs()->tabText(4), "Route1");
    EXPECT_EQ(panel->button(147, 1086)->pageId, 147);
    CButtonDx *modeRc = panel->button(147, 1086);
    EXPECT_EQ(QRect(modeRc->mapTo(panel->page(147), QPoint(0, 0)), modeRc->size()),
              QRect(10, 304, 67, 24));                                      // (7, 190) 45 x 15 units
    // isVisibleTo the page tests the control's own hidden state, whether or not the page is on
    // screen.
    EXPECT_FALSE(panel->control(147, 1010)->isVisibleTo(panel->page(147))); // the hidden A Land
    EXPECT_FALSE(panel->control(147, 1090)->isVisibleTo(panel->page(147)));
    EXPECT_FALSE(panel->control(148, 1019)->isVisibleTo(panel->page(148)));
    EXPECT_TRUE(panel->isLit(147, 1028)); // warnings shown by default

    auto *rates = qobject_cast<QComboBox *>(panel->control(150, 1027));
    ASSERT_NE(rates, nullptr);
    // The rate box holds 9 entries; the last, at index 8, is checked below.
    EXPECT_EQ(rates->count(), 9);
    EXPECT_EQ(rates->itemText(8), "50HZ");
    EXPECT_EQ(qobject_cast<QComboBox *>(panel->control(147, 1029))->currentText(), "256ms");
    EXPECT_EQ(qobject_cast<QComboBox *>(panel->control(150, 1025))->itemText(3), "ELE AND AIL MIX(ALI&RUD NAV)");
}

TEST_F(Panel, TabsShowOnePageAtATime)
{
    EXPECT_TRUE(panel->page(147)->isVisible());
    EXPECT_FALSE(panel->page(149)->isVisible());
    // Index 2 is page 149; showing it hides page 147, so only one page is visible at a time.
    panel->tabs()->setCurrentIndex(2);
    EXPECT_EQ(panel->shownPage(), 2);
    EXPECT_TRUE(panel->page(149)->isVisible());
    EXPECT_FALSE(panel->page(147)->isVisible());
    // The hide button is found by its object name, which is its control id.
    auto *hide = panel->findChild<QPushButton *>("1093");
    ASSERT_NE(hide, nullptr);
    hide->click();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(Panel, ProgressFieldsAndKeys)
{
    auto *bar = qobject_cast<CProgressCtrlDx *>(panel->control(147, 1091));
    // Values are clamped to the bar's 0..100: −5 gives 0 and 150 gives 100.
    panel->setReplayProgress(-5);
    EXPECT_EQ(bar->value(), 0);
    panel->setReplayProgress(150);
    EXPECT_EQ(bar->value(), 100);
    panel->setReplayProgress(42);
    EXPECT_EQ(bar->value(), 42);
    // The replay's message, posted from its own thread in real use.
    platform::post(panel->messages(), platform::MSG_REPLAY_PROGRESS, static_cast<platform::WParam>(-5), 0);
    // Posted messages arrive only through the loop, so it runs before the value is read.
    processFor(10);
    EXPECT_EQ(bar->value(), 0);
    platform::post(panel->messages(), platform::MSG_REPLAY_PROGRESS, 150, 0);
    processFor(10);
    EXPECT_EQ(bar->value(), 100);

    panel->setControlText(149, 1013, "12000");
    // An out-of-range number is clamped, and the clamped value is written back into the field.
    EXPECT_EQ(panel->ReadClampedField(149, 1013, 0, 9000), 9000);
    EXPECT_EQ(panel->controlText(149, 1013), "9000");
    panel->setControlText(149, 1017, "-5ms");
    // "-5ms" reads as below the range and gives the lower bound 0; "abc" has no number and also
    // gives 0.
    EXPECT_EQ(panel->ReadClampedField(149, 1017, 0, 65535), 0);
    panel->setControlText(149, 1012, "abc");
    EXPECT_EQ(panel->ReadClampedField(149, 1012, 0, 255), 0);

    // Returns the button it changed, so the caller can redraw or inspect it.
    CButtonDx *read = panel->SetAcknowledged(149, 1043, false);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->acknowledged);

    // Enter and Escape in a page edit leave the panel open.
    panel->tabs()->setCurrentIndex(2);
    auto *edit = qobject_cast<QLineEdit *>(panel->control(149, 1013));
    edit->setFocus();
    // Each key event goes straight to the edit, as if typed there.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &press);
    }
    EXPECT_TRUE(panel->isVisible());
}

TEST(MessageBox, ANewMessageReplacesTheOpenOne)
{
    QWidget main;
    main.resize(800, 600);
    main.show();
    CDlgShow *first = CDlgShow::ShowMessageBox(&main, "Upload route is complete.", "Route management");
    // The QPointer becomes null when the first box is destroyed; this shows it was destroyed, not
    // just hidden.
    QPointer<CDlgShow> watch(first);
    EXPECT_EQ(CDlgShow::current(), first);
    EXPECT_EQ(first->windowTitle(), "Route management");
    CDlgShow *second = CDlgShow::ShowMessageBox(&main, "Download route is complete.", "Route management");
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(CDlgShow::current(), second);
    EXPECT_EQ(second->messageText(), "Download route is complete.");
    // A reader finds the message and its OK button as in any other window.
    auto *text = QAccessible::queryAccessibleInterface(second->findChild<QLabel *>("1097"));
    EXPECT_EQ(text->text(QAccessible::Name), "Download route is complete.");
    auto *ok = QAccessible::queryAccessibleInterface(second->findChild<QPushButton *>("1"));
    EXPECT_EQ(ok->text(QAccessible::Description), "1");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(second, &escape);
    // Escape leaves the box open; only its OK button dismisses it.
    EXPECT_TRUE(second->isVisible());
    // The test deletes the last box itself, because the replacement only removes earlier ones.
    delete second;
}

} // namespace

namespace {

// Counts the presses that reach a page itself (those that drag the panel).
struct PagePresses : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Returning false lets every event reach the page as usual; the filter only counts.
        count += e->type() == QEvent::MouseButtonPress;
        return false;
    }
};

TEST_F(Panel, GroupFramesPassClicksToTheirControlsAndDragsToThePage)
{
    platform::MessageTarget main;
    std::vector<std::pair<platform::WParam, platform::LParam>> posted;
    platform::setMainWindow(&main);
    // Captures each operator command posted to the main window, as the OperatorCommands helper
    // does in the control tests.
    main.setHandler(platform::MSG_OPERATOR_COMMAND, [&posted](platform::WParam w, platform::LParam l) {
        posted.emplace_back(w, l);
        return platform::LResult(0);
    });
    CDlgDx *page = panel->page(PAGE_CONTROL);
    auto *mode = qobject_cast<CGroupBoxDx *>(panel->control(PAGE_CONTROL, ControlPage::ModeGroup));
    CButtonDx *nav = panel->button(PAGE_CONTROL, ControlPage::ModeNav);
    // The nav button's parent is the mode frame, so the click below must pass through the frame to
    // reach it.
    ASSERT_EQ(nav->parentWidget(), mode);
    PagePresses presses;
    page->installEventFilter(&presses);

    // Through the window, as the mouse comes: the button inside the frame takes it.
    QTest::mouseClick(nav, Qt::LeftButton, {}, nav->rect().center());
    processFor(20);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], std::make_pair(platform::WParam(ControlPage::ModeNav), platform::LParam(PAGE_CONTROL)));
    EXPECT_EQ(presses.count, 0);
    // On the frame between its buttons: the page's, which moves the panel.
    const QPoint gap = mode->mapFromParent(QPoint(nav->geometry().left() - 3, nav->geometry().center().y()));
    // Nothing stands at the chosen point, so the press lands on the frame itself.
    ASSERT_EQ(mode->childAt(gap), nullptr);
    QTest::mousePress(mode, Qt::LeftButton, {}, gap);
    QTest::mouseRelease(mode, Qt::LeftButton, {}, gap);
    processFor(20);
    // The frame lets the press through to the page, and nothing is posted.
    EXPECT_EQ(presses.count, 1);
    EXPECT_EQ(posted.size(), 1u);
    // Clears the global main window before the local target it points to goes out of scope.
    platform::setMainWindow(nullptr);
}

} // namespace

namespace {

// A mouse event at `local` of `w`, as the window system sends it: the
// pointer's place on the screen is where `w` stood when the gesture began.
void mouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButtons held)
{
    // Kept across calls and set only on a press. Later moves report the screen point from where
    // the widget stood at the press, even after a drag has moved the panel.
    static QPoint origin;
    if (type == QEvent::MouseButtonPress)
        origin = w->mapToGlobal(QPoint(0, 0));
    // Move events carry no button of their own; what is held is in the held argument.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(local), QPointF(origin + local), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(Panel, OnlyADragOnThePageMovesThePanel)
{
    CDlgDx *page = panel->page(PAGE_CONTROL);
    auto *bar = qobject_cast<CProgressCtrlDx *>(panel->control(PAGE_CONTROL, ControlPage::ReplayProgress));
    ASSERT_NE(bar, nullptr);
    PagePresses presses;
    page->installEventFilter(&presses);
    panel->move(200, 100);
    const QPoint home = panel->pos();

    // The progress bar keeps its presses: none reaches the page to move the panel.
    const QPoint onBar = bar->rect().center();
    mouse(bar, QEvent::MouseButtonPress, onBar, Qt::LeftButton);
    // The pointer moves 60 and 30 away with the button held, yet the panel stays at home.
    mouse(bar, QEvent::MouseMove, onBar + QPoint(60, 30), Qt::LeftButton);
    mouse(bar, QEvent::MouseButtonRelease, onBar + QPoint(60, 30), Qt::NoButton);
    EXPECT_EQ(presses.count, 0);
    EXPECT_EQ(panel->pos(), home);

    // A click on the page's free ground, then the pointer moves on: the panel stays.
    QPoint free(-1, -1);
    // Scans the page on a 4-pixel grid for the first point with no child under it.
    for (int y = 4; y < page->height() && free.x() < 0; y += 4)
        for (int x = 4; x < page->width() && free.x() < 0; x += 4)
            if (!page->childAt(x, y))
                free = QPoint(x, y);
    ASSERT_GE(free.x(), 0);
    mouse(page, QEvent::MouseButtonPress, free, Qt::LeftButton);
    mouse(page, QEvent::MouseButtonRelease, free, Qt::NoButton);
    // The move comes after the release, with no button held, so it must not drag.
    mouse(page, QEvent::MouseMove, free + QPoint(80, 40), Qt::NoButton);
    EXPECT_EQ(presses.count, 1);
    EXPECT_EQ(panel->pos(), home);

    // A drag on it moves the panel with the pointer, and the release ends it.
    mouse(page, QEvent::MouseButtonPress, free, Qt::LeftButton);
    mouse(page, QEvent::MouseMove, free + QPoint(30, 20), Qt::LeftButton);
    mouse(page, QEvent::MouseMove, free + QPoint(50, 25), Qt::LeftButton);
    // The panel follows the total offset from the press, (50, 25), not the step from the move
    // before.
    EXPECT_EQ(panel->pos(), home + QPoint(50, 25));
    mouse(page, QEvent::MouseButtonRelease, free + QPoint(50, 25), Qt::NoButton);
    // After the release, a further move leaves the panel where the drag ended.
    mouse(page, QEvent::MouseMove, free + QPoint(90, 90), Qt::NoButton);
    EXPECT_EQ(panel->pos(), home + QPoint(50, 25));
}

TEST_F(Panel, TheReplayBarPicksOnlyWhileAReplayRuns)
{
    auto *bar = qobject_cast<CProgressCtrlDx *>(panel->control(PAGE_CONTROL, ControlPage::ReplayProgress));
    ASSERT_NE(bar, nullptr);
    bool running = false;
    std::vector<int> picked;
    // The panel asks replayRunning at each release; picks are refused while it returns false.
    panel->replayRunning = [&running] { return running; };
    panel->replayPositionPicked = [&picked](int p) { picked.push_back(p); };
    const QPoint at(bar->width() * 3 / 4, bar->height() / 2);
    // Uses the same mapping the bar uses, so the test knows what value a click at three quarters
    // gives. Above 50, it differs from a bar left at rest.
    const int there = CProgressCtrlDx::positionForClick(0, 100, at.x(), bar->width());
    ASSERT_GT(there, 50);
    const int before = bar->value();
    mouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
    // With no replay running, the click leaves the bar and the callback untouched.
    EXPECT_EQ(bar->value(), before);
    EXPECT_TRUE(picked.empty());
    running = true;
    mouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(bar->value(), there);
    EXPECT_EQ(picked, std::vector<int> {there});
}

TEST_F(Panel, ShowToolsBringsThePanelBackOnScreen)
{
    const QRect screen = panel->screen()->availableGeometry();
    // Where a panel that is far off screen is put back: 20 right of and 30 below the screen's
    // top-left.
    const QPoint home = screen.topLeft() + QPoint(20, 30);
    struct Case {
        const char *name;
        QPoint at;
        bool hidden;
        QPoint expected; // where it comes back
    } cases[] = {
        {"far off, shown", QPoint(9000, 9000), false, home},
        {"far off, hidden", QPoint(-9000, 40), true, home},
        {"half off the right", screen.topRight() + QPoint(-100, 50), false,
         screen.topRight() + QPoint(-panel->width() + 1, 50)},
        {"above the top", screen.topLeft() + QPoint(10, -200), true, screen.topLeft() + QPoint(10, 0)},
    };
    for (const Case &c : cases) {
        panel->setVisible(!c.hidden);
        panel->move(c.at);
        EXPECT_TRUE(panel->ShowTools(home)) << c.name;
        EXPECT_TRUE(panel->isVisible()) << c.name;
        // In every case the whole frame, title included, ends up inside the available screen area.
        EXPECT_TRUE(screen.contains(panel->frameGeometry())) << c.name;
        EXPECT_EQ(panel->pos(), c.expected) << c.name;
    }
    // Seen whole, it hides, and comes back where it was.
    const QPoint seen = panel->pos();
    // A panel already seen whole is hidden, and ShowTools returns false. The next call shows it
    // again where it was.
    EXPECT_FALSE(panel->ShowTools(home));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(panel->ShowTools(home));
    EXPECT_EQ(panel->pos(), seen);
}

} // namespace

namespace {

// Pixels a line edit gives its text, as it lays it out.
int textRoom(QLineEdit *edit)
{
    // Repeats the line edit's own layout steps: the style's contents rectangle for the edit, minus
    // its text margins.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    // Frameless edits get no frame width, so their contents rectangle is not narrowed for one.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 4; // and two pixels each side
}

TEST_F(Panel, ThePointFieldsShowTheirNumbersWhole)
{
    // The widest texts the map tools and the settings write into them.
    const std::pair<int, QString> cases[] = {
        {RoutePage::LatEdit, QString::asprintf("%f", -89.999999)},
        {RoutePage::LonEdit, QString::asprintf("%f", -179.999999)},
        {RoutePage::AltEdit, "15000"},
    };
    // Index 4 is the route page, so its edits are laid out at their shown size.
    panel->showPage(4);
    for (const auto &[id, text] : cases) {
        auto *edit = qobject_cast<QLineEdit *>(panel->control(PAGE_ROUTE, id));
        ASSERT_NE(edit, nullptr) << id;
        panel->setControlText(PAGE_ROUTE, id, text);
        EXPECT_EQ(edit->text(), text);
        // The text's width must be strictly less than the room the edit gives it.
        EXPECT_LT(edit->fontMetrics().horizontalAdvance(text), textRoom(edit)) << text.toStdString();
        // Set from its start: even a longer number would show its degrees.
        EXPECT_EQ(edit->cursorPosition(), 0) << text.toStdString();
    }
}

} // namespace
