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
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QRect PARENT(100, 100, 800, 600); // right edge 900, bottom 700

TEST(Snapping, NineSnapsTenDoesNot)
{
    const QRect panel(0, 200, 256, 512);
    DockState dock;
    QRect near = snapToParent(panel.translated(100 - 256 - 9, 0), panel.translated(-500, 0), PARENT, dock);
    EXPECT_EQ(near.right() + 1, 100); // flush against the parent's left edge
    EXPECT_EQ(dock.dockSide, DOCK_LEFT);
    EXPECT_TRUE(dock.docked);
    EXPECT_EQ(dock.dockOffset, 100);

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
    const QRect snapped = snapToParent(QRect(200, 703, 256, 200), QRect(0, 0, 256, 200), PARENT, dock);
    EXPECT_EQ(snapped, QRect(200, 700, 256, 200));
    EXPECT_EQ(dock.dockSide, DOCK_BELOW);
    EXPECT_EQ(dock.dockOffset, 100);
    const QRect moved = PARENT.translated(-50, 30);
    EXPECT_EQ(followParent(snapped, dock, moved), QRect(150, 730, 256, 200));

    DockState free;
    EXPECT_EQ(followParent(snapped, free, moved), snapped);
}

TEST(Snapping, InsideRestsThirtyAboveTheBottom)
{
    for (int gap : {21, 30, 39}) {
        DockState dock;
        const QRect snapped = snapToParent(QRect(400, 700 - gap - 300, 256, 300), QRect(0, 0, 256, 300), PARENT, dock);
        EXPECT_EQ(snapped.y() + snapped.height(), 670) << gap;
        EXPECT_EQ(dock.dockSide, DOCK_INSIDE) << gap;
    }
    DockState dock;
    snapToParent(QRect(400, 700 - 40 - 300, 256, 300), QRect(0, 0, 256, 300), PARENT, dock);
    EXPECT_EQ(dock.dockSide, DOCK_FREE);
}

TEST(Snapping, AboveWinsOverBeside)
{
    // At the parent's top-left corner, overlapping it by 5 pixels each way:
    // both the beside and the above rules snap; above is what remains.
    DockState dock;
    const QRect snapped = snapToParent(QRect(-95, -95, 200, 200), QRect(0, 0, 200, 200), PARENT, dock);
    EXPECT_EQ(snapped, QRect(-100, -100, 200, 200));
    EXPECT_EQ(dock.dockSide, DOCK_ABOVE);
    EXPECT_EQ(dock.dockOffset, -200);

    // A resize keeps the far edge where it was.
    const QRect resized = snapToParent(QRect(904, 100, 300, 200), QRect(904, 100, 256, 200), PARENT, dock);
    EXPECT_EQ(resized.x(), 900);
    EXPECT_EQ(resized.x() + resized.width(), 1204);
}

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
    EXPECT_EQ(panel->tabs()->count(), 5);
    EXPECT_EQ(panel->tabs()->tabText(4), "Route1");
    EXPECT_EQ(panel->button(147, 1086)->pageId, 147);
    CButtonDx *modeRc = panel->button(147, 1086);
    EXPECT_EQ(QRect(modeRc->mapTo(panel->page(147), QPoint(0, 0)), modeRc->size()),
              QRect(10, 304, 67, 24)); // (7, 190) 45 x 15 units
    EXPECT_FALSE(panel->control(147, 1010)->isVisibleTo(panel->page(147))); // the hidden A Land
    EXPECT_FALSE(panel->control(147, 1090)->isVisibleTo(panel->page(147)));
    EXPECT_FALSE(panel->control(148, 1019)->isVisibleTo(panel->page(148)));
    EXPECT_TRUE(panel->isLit(147, 1028)); // warnings shown by default

    auto *rates = qobject_cast<QComboBox *>(panel->control(150, 1027));
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(rates->count(), 9);
    EXPECT_EQ(rates->itemText(8), "50HZ");
    EXPECT_EQ(qobject_cast<QComboBox *>(panel->control(147, 1029))->currentText(), "256ms");
    EXPECT_EQ(qobject_cast<QComboBox *>(panel->control(150, 1025))->itemText(3), "ELE AND AIL MIX(ALI&RUD NAV)");
}

TEST_F(Panel, TabsShowOnePageAtATime)
{
    EXPECT_TRUE(panel->page(147)->isVisible());
    EXPECT_FALSE(panel->page(149)->isVisible());
    panel->tabs()->setCurrentIndex(2);
    EXPECT_EQ(panel->shownPage(), 2);
    EXPECT_TRUE(panel->page(149)->isVisible());
    EXPECT_FALSE(panel->page(147)->isVisible());
    auto *hide = panel->findChild<QPushButton *>("1093");
    ASSERT_NE(hide, nullptr);
    hide->click();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(Panel, ProgressFieldsAndKeys)
{
    auto *bar = qobject_cast<CProgressCtrlDx *>(panel->control(147, 1091));
    panel->setReplayProgress(-5);
    EXPECT_EQ(bar->value(), 0);
    panel->setReplayProgress(150);
    EXPECT_EQ(bar->value(), 100);
    panel->setReplayProgress(42);
    EXPECT_EQ(bar->value(), 42);
    // The replay's message, posted from its own thread in real use.
    platform::post(panel->messages(), platform::MSG_REPLAY_PROGRESS, static_cast<platform::WParam>(-5), 0);
    processFor(10);
    EXPECT_EQ(bar->value(), 0);
    platform::post(panel->messages(), platform::MSG_REPLAY_PROGRESS, 150, 0);
    processFor(10);
    EXPECT_EQ(bar->value(), 100);

    panel->setControlText(149, 1013, "12000");
    EXPECT_EQ(panel->ReadClampedField(149, 1013, 0, 9000), 9000);
    EXPECT_EQ(panel->controlText(149, 1013), "9000");
    panel->setControlText(149, 1017, "-5ms");
    EXPECT_EQ(panel->ReadClampedField(149, 1017, 0, 65535), 0);
    panel->setControlText(149, 1012, "abc");
    EXPECT_EQ(panel->ReadClampedField(149, 1012, 0, 255), 0);

    CButtonDx *read = panel->SetAcknowledged(149, 1043, false);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->acknowledged);

    // Enter and Escape in a page edit leave the panel open.
    panel->tabs()->setCurrentIndex(2);
    auto *edit = qobject_cast<QLineEdit *>(panel->control(149, 1013));
    edit->setFocus();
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
    EXPECT_TRUE(second->isVisible());
    delete second;
}

} // namespace

namespace {

// Counts the presses that reach a page itself (those that drag the panel).
struct PagePresses : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        count += e->type() == QEvent::MouseButtonPress;
        return false;
    }
};

TEST_F(Panel, GroupFramesPassClicksToTheirControlsAndDragsToThePage)
{
    platform::MessageTarget main;
    std::vector<std::pair<platform::WParam, platform::LParam>> posted;
    platform::setMainWindow(&main);
    main.setHandler(platform::MSG_OPERATOR_COMMAND, [&posted](platform::WParam w, platform::LParam l) {
        posted.emplace_back(w, l);
        return platform::LResult(0);
    });
    CDlgDx *page = panel->page(PAGE_CONTROL);
    auto *mode = qobject_cast<CGroupBoxDx *>(panel->control(PAGE_CONTROL, ControlPage::ModeGroup));
    CButtonDx *nav = panel->button(PAGE_CONTROL, ControlPage::ModeNav);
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
    ASSERT_EQ(mode->childAt(gap), nullptr);
    QTest::mousePress(mode, Qt::LeftButton, {}, gap);
    QTest::mouseRelease(mode, Qt::LeftButton, {}, gap);
    processFor(20);
    EXPECT_EQ(presses.count, 1);
    EXPECT_EQ(posted.size(), 1u);
    platform::setMainWindow(nullptr);
}

} // namespace
