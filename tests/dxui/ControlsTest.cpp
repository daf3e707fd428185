// The Dx controls on the offscreen platform, judged by the pixels they show.
#include "dxui/CButtonDx.h"
#include "dxui/CDlgDx.h"
#include "dxui/CGroupBoxDx.h"
#include "dxui/CProgressCtrlDx.h"
#include "dxui/CStaticDx.h"
#include "MessageLoop.h"
#include "platform/Messages.h"

#include <QListWidget>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Renders the whole widget and samples one pixel at the middle column, three quarters of the way
// down; for the 120 by 40 button below that is (60, 30).
QColor centreOf(QWidget &w)
{
    const QImage shot = w.grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() * 3 / 4); // below the caption and the gloss
}

// The plates are dark, under light captions; their hues tell them apart.
bool isBlue(QColor c) { return c.blue() > 80 && c.blue() > c.red() + 50 && c.green() < c.blue() - 30; }
// Each colour test is a set of inequalities on the channels, not one exact colour, so any shade
// inside the ranges passes. For example, (20, 60, 90) counts as teal: green 60 > 45, blue 90 > 55,
// red 20 < 30, and 90 < 60 + 40. It is not blue, because green 60 is not below 90 − 30.
bool isTeal(QColor c) { return c.green() > 45 && c.blue() > 55 && c.red() < 30 && c.blue() < c.green() + 40; }
bool isYellow(QColor c) { return c.red() > 60 && c.green() > 40 && c.red() > c.green() && c.blue() < 20; }

// Stands in as the main window while it lives, keeping the operator
// commands (control, page) posted to it.
struct OperatorCommands {
    using List = std::vector<std::pair<platform::WParam, platform::LParam>>;
    // Registers main as the main window before installing the handler, so a control that posts an
    // operator command during the test lands in posted. Each message is answered with 0.
    OperatorCommands()
    {
        platform::setMainWindow(&main);
        main.setHandler(platform::MSG_OPERATOR_COMMAND, [this](platform::WParam w, platform::LParam l) {
            posted.emplace_back(w, l);
            return platform::LResult(0);
        });
    }
    // Clears the global main window, which would otherwise keep pointing at the member destroyed
    // with this object.
    ~OperatorCommands() { platform::setMainWindow(nullptr); }
    platform::MessageTarget main;
    // Holds the (control id, page id) pairs in the order the loop delivered them.
    List posted;
};

// Each control test builds on one 256 by 512 page with a DxContext made for it; controls take &dx
// through InitDx.
class Controls : public ::testing::Test {
protected:
    QWidget page;
    DxContext dx;
    void SetUp() override
    {
        page.resize(256, 512);
        CreateDxContext(&page, dx);
    }
};

TEST_F(Controls, ButtonLooks)
{
    CButtonDx button(&page, 1086);
    button.setText("RC");
    button.setGeometry(20, 20, 120, 40);
    // 158 names the page picture drawn behind the plate (the next test reads
    // :/res/images/158.png); 0 leaves a black background.
    button.InitDx(&dx, 158);
    page.show();

    // The streamed colour name shows the actual sampled shade when the check fails.
    EXPECT_TRUE(isBlue(centreOf(button))) << centreOf(button).name().toStdString();
    button.SetLit(true);
    EXPECT_TRUE(isTeal(centreOf(button))) << centreOf(button).name().toStdString();

    button.acknowledged = false; // a command is pending: yellow, lit or not
    // Changing the field alone is followed by an explicit DrawButton, so the grab below sees the
    // pending state.
    button.DrawButton();
    EXPECT_TRUE(isYellow(centreOf(button)));
    // Going dark keeps the pending yellow; acknowledged still wins over lit.
    button.SetLit(false);
    EXPECT_TRUE(isYellow(centreOf(button)));
    // But pressed shows pressed.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the grab right after already shows the pressed look.
    QCoreApplication::sendEvent(&button, &press);
    EXPECT_TRUE(isBlue(centreOf(button))) << centreOf(button).name().toStdString();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &release);
    // Once released, the button shows the pending yellow again, because acknowledged is still
    // false.
    EXPECT_TRUE(isYellow(centreOf(button)));

    // The caption is yellow while pending.
    button.setText("WWWWWW");
    // Scans only the middle row, left to right. One near-yellow pixel anywhere on it is enough to
    // count as a yellow caption.
    QImage shot = button.grab().toImage();
    bool yellowText = false;
    for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, shot.height() / 2);
        yellowText |= c.red() > 230 && c.green() > 230 && c.blue() < 80;
    }
    EXPECT_TRUE(yellowText);

    // Disabled: no state texture, the page picture under a grey veil.
    button.acknowledged = true;
    // acknowledged is reset first, so the disabled look is checked without the pending state.
    button.setEnabled(false);
    const QColor veiled = centreOf(button);
    EXPECT_FALSE(isBlue(veiled) || isTeal(veiled) || isYellow(veiled)) << veiled.name().toStdString();
    // HSV value is the largest channel, so below 120 means every channel is dark under the veil.
    EXPECT_LT(veiled.value(), 120);
    EXPECT_EQ(button.drawState, CButtonDx::STATE_DISABLED);
    // 128 is about half of the full 255 alpha, so the caption is drawn half faded.
    EXPECT_EQ(button.textAlpha, 128);
}

TEST_F(Controls, ButtonBackgroundIsThePagePictureOrBlack)
{
    CButtonDx onPicture(&page, 1);
    onPicture.setGeometry(20, 100, 120, 40);
    onPicture.InitDx(&dx, 158);
    CButtonDx onBlack(&page, 2);
    onBlack.setGeometry(20, 200, 120, 40);
    onBlack.InitDx(&dx, 0);
    page.show();
    // The plate's rounded corner leaves the background visible at (1, 1).
    const QColor picture = onPicture.grab().toImage().pixelColor(1, 1);
    // The button stands at (20, 100) on the page, so its pixel (1, 1) must match the picture's
    // pixel (21, 101); the background is the picture at the same page position. Only red and blue
    // are compared, within 3.
    const QColor pageColour = QImage(":/res/images/158.png").pixelColor(21, 101);
    EXPECT_NEAR(picture.red(), pageColour.red(), 3);
    EXPECT_NEAR(picture.blue(), pageColour.blue(), 3);
    EXPECT_NE(picture, QColor(Qt::black));
    EXPECT_EQ(onBlack.grab().toImage().pixelColor(1, 1), QColor(Qt::black));
}

TEST_F(Controls, SetLitRedrawsOnlyOnChangeAndKeepsCaptions)
{
    CButtonDx button(&page, 1001);
    button.setText("NA Photo");
    button.setGeometry(0, 0, 80, 30);
    button.InitDx(&dx, 0);
    const int before = button.redrawCount();
    button.SetLit(true);
    button.SetLit(true);
    // Two calls give one redraw: the second SetLit(true) finds the state unchanged.
    EXPECT_EQ(button.redrawCount(), before + 1);
    EXPECT_EQ(button.litCaption, "NA Photo"); // captured from the window text
    EXPECT_EQ(button.unlitCaption, "NA Photo");

    CButtonDx two(&page, 1012);
    two.setText("Not Loop");
    two.InitDx(&dx, 0);
    const QString lit = "Loop Rt", unlit = "Not Loop";
    // With no caption pointers the window text serves for both states; here each state gets its
    // own caption, and the lit one becomes the text.
    two.SetLit(true, &lit, &unlit);
    EXPECT_EQ(two.text(), "Loop Rt");
    EXPECT_EQ(two.caption(-1), "Not Loop"); // what a press asks for
    EXPECT_EQ(two.caption(1), "Loop Rt");
    // Index 7 gives an empty caption.
    EXPECT_EQ(two.caption(7), "");
    // forceRedraw makes an unchanged SetLit redraw anyway; the count rises by exactly one.
    two.forceRedraw = true;
    const int count = two.redrawCount();
    two.SetLit(true, &lit, &unlit);
    EXPECT_EQ(two.redrawCount(), count + 1);
}

TEST_F(Controls, ADoubleClickPostsTwice)
{
    OperatorCommands commands;
    CButtonDx button(&page, 1008);
    // The page id travels as the second value of each posted command.
    button.pageId = 147;
    button.setGeometry(0, 0, 60, 20);
    button.InitDx(&dx, 0);
    auto send = [&](QEvent::Type type) {
        QMouseEvent e(type, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &e);
    };
    // The double click counts as a second press, so two press-release gestures post two commands.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
        send(type);
    // The commands are posted, not sent, so the loop runs for 10 ms before posted is read.
    processFor(10);
    EXPECT_EQ(commands.posted, (OperatorCommands::List {{1008, 147}, {1008, 147}}));
}

TEST_F(Controls, TwoStateStatic)
{
    CStaticDx unit(&page, 1076);
    unit.setGeometry(0, 0, 30, 20);
    unit.InitDx(&dx, 160);
    unit.SetTwoStateText(true);
    // Control 1076 shows "m" when set true and "s" when set false; repeating the same state does
    // not redraw.
    EXPECT_EQ(unit.text(), "m");
    const int count = unit.redrawCount();
    unit.SetTwoStateText(true);
    EXPECT_EQ(unit.redrawCount(), count);
    unit.SetTwoStateText(false);
    EXPECT_EQ(unit.text(), "s");
    EXPECT_EQ(unit.redrawCount(), count + 1);
}

TEST_F(Controls, ProgressClicksAndReplayPacing)
{
    // Maps a click to a position linearly, truncating: x 100 of 200 on 0..100 gives 50, and x 199
    // gives 199 × 100 / 200 = 99.5, so 99.
    EXPECT_EQ(CProgressCtrlDx::positionForClick(0, 100, 100, 200), 50);
    EXPECT_EQ(CProgressCtrlDx::positionForClick(0, 100, 199, 200), 99);
    CProgressCtrlDx bar(&page, 1091);
    bar.setRange(0, 100);
    bar.setGeometry(0, 0, 200, 14);
    int published = -1;
    bar.positionPicked = [&](int p) { published = p; };
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 5), QPointF(100, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // A release alone is enough to set the value and call positionPicked with it.
    QCoreApplication::sendEvent(&bar, &release);
    EXPECT_EQ(bar.value(), 50);
    EXPECT_EQ(published, 50);

    EXPECT_EQ(CDlgDx::pacingForSlider(50), 100);
    EXPECT_EQ(CDlgDx::pacingForSlider(40), 40);
    EXPECT_EQ(CDlgDx::pacingForText("256ms"), 256);
    // pacingForText takes the number at the start of the text; "ms" has no digits and gives 0.
    EXPECT_EQ(CDlgDx::pacingForText("ms"), 0);
}

TEST_F(Controls, PageTableAndRouteListNotices)
{
    CDlgDx route(&page, 151, 162);
    for (int i = 0; i < 40; ++i)
        route.registerControl(1000 + i, &route);
    // Forty registrations are attempted, but the count ends at MAX_CONTROLS.
    EXPECT_EQ(route.controlCount(), CDlgDx::MAX_CONTROLS);

    OperatorCommands commands;
    auto *list = new QListWidget(&route);
    // The list is found by its object name, which is its control id.
    list->setObjectName("1010");
    list->addItems({"1", "2"});
    // Called after the list exists, so the list's signals are connected.
    route.connectNotifications();
    list->setCurrentRow(1);
    emit list->itemDoubleClicked(list->item(1));
    processFor(10);
    // The selection change and the double click each post one command, with the route page id 151
    // as the second value.
    EXPECT_EQ(commands.posted, (OperatorCommands::List {{1197, 151}, {1198, 151}}));
}

TEST_F(Controls, GroupBoxFrameLeavesRoomForItsCaption)
{
    CGroupBoxDx group(&page, 1092);
    group.setTitle("Connect");
    group.setGeometry(0, 0, 200, 100);
    group.setColours(0x00FFC000, 0x00FFC000);
    // The value is read as a 0x00BBGGRR word: the low byte 0x00 is red, 0xC0 is green and 0xFF is
    // blue.
    EXPECT_EQ(CGroupBoxDx::fromColorRef(0x00FFC000), QColor(0x00, 0xC0, 0xFF));
    QImage shot(200, 100, QImage::Format_ARGB32);
    shot.fill(Qt::black);
    // Only children are drawn over the black image, with no background, so any pixel not painted
    // by the frame stays black.
    group.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren); // as over its page
    // At x 150 the top edge is clear of the "Connect" caption, which sits at its left.
    EXPECT_EQ(shot.pixelColor(150, 6), QColor(0x00, 0xC0, 0xFF));    // top edge after the caption
    EXPECT_EQ(shot.pixelColor(199, 50), QColor(0x00, 0xC0, 0xFF));   // right edge
    EXPECT_EQ(shot.pixelColor(100, 50), QColor(Qt::black));          // inside stays clear
}

} // namespace
