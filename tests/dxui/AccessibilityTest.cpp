// What assistive tools learn of the Dx controls and the spoken texts of the
// painted surfaces: names, identifiers, states, and the notices of changes.
#include "dxui/CButtonDx.h"
#include "dxui/SpokenText.h"
#include "AssistiveTools.h"
#include "MessageLoop.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The notices assistive tools would receive, as (object, kind, state change).
struct Notice {
    QObject *object;
    QAccessible::Event kind;
    QAccessible::State changed;
};
std::vector<Notice> notices;

void keep(QAccessibleEvent *event)
{
    QAccessible::State changed;
    if (event->type() == QAccessible::StateChanged)
        changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
    notices.push_back({event->object(), event->type(), changed});
}

// Listens as an assistive tool would, for the life of a test.
class Listening : public ::testing::Test {
protected:
    void SetUp() override
    {
        notices.clear();
        ASSERT_TRUE(setAssistiveToolsListening(true));
        previous_ = QAccessible::installUpdateHandler(keep);
    }
    void TearDown() override
    {
        QAccessible::installUpdateHandler(previous_);
        setAssistiveToolsListening(false);
    }
    std::vector<Notice> noticesOf(QObject *object)
    {
        std::vector<Notice> of;
        for (const Notice &n : notices)
            if (n.object == object)
                of.push_back(n);
        notices.clear();
        return of;
    }

private:
    QAccessible::UpdateHandler previous_ = nullptr;
};

using Buttons = Listening;

TEST_F(Buttons, LitAndPendingAreStatesWithNotices)
{
    QWidget page;
    auto *nav = new CButtonDx(&page, 1084);
    nav->setText("NAV");
    page.show();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(nav);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), "NAV");
    EXPECT_EQ(iface->text(QAccessible::Description), "1084");
    EXPECT_FALSE(iface->state().checkable); // not a switch until the station lights or darkens it
    noticesOf(nav);

    enum Change { NONE, CHECKABLE, CHECKED, BUSY };
    struct Step {
        const char *what;
        bool lit, acknowledged;
        bool checked, busy;
        Change told;
    } steps[] = {
        {"darkened first", false, true, false, false, CHECKABLE},
        {"lit", true, true, true, false, CHECKED},
        {"lit again", true, true, true, false, NONE},
        {"its command pending", true, false, true, true, BUSY},
        {"acknowledged", true, true, true, false, BUSY},
        {"darkened", false, true, false, false, CHECKED},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (nav->acknowledged != s.acknowledged) {
            nav->acknowledged = s.acknowledged; // as the uplink sets it, then redraws
            nav->DrawButton();
        } else {
            nav->SetLit(s.lit);
        }
        const QAccessible::State state = iface->state();
        EXPECT_TRUE(state.checkable);
        EXPECT_EQ(bool(state.checked), s.checked);
        EXPECT_EQ(bool(state.busy), s.busy);
        const std::vector<Notice> told = noticesOf(nav);
        if (s.told == NONE) {
            EXPECT_TRUE(told.empty());
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].kind, QAccessible::StateChanged);
        EXPECT_EQ(bool(told[0].changed.checkable), s.told == CHECKABLE);
        EXPECT_EQ(bool(told[0].changed.checked), s.told == CHECKED);
        EXPECT_EQ(bool(told[0].changed.busy), s.told == BUSY);
    }
}

TEST_F(Buttons, PressedFromOutsideAsFromTheKeyboard)
{
    QWidget page;
    page.show(); // made on a page already shown, while a reader listens
    auto *rth = new CButtonDx(&page, 1087);
    rth->setText("RTH");
    rth->setAccessibleName("Return home");
    rth->show();
    int clicks = 0;
    QObject::connect(rth, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(rth);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), "Return home"); // a name given wins over the caption
    EXPECT_EQ(iface->text(QAccessible::Description), "1087");
    QAccessibleActionInterface *actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
    rth->setEnabled(false);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
}

using Spoken = Listening;

TEST_F(Spoken, ChangesAreToldAndOnlyStatusAndAlarmsAnnounced)
{
    QWidget surface;
    surface.resize(320, 216);
    surface.show();
    using Kinds = std::vector<QAccessible::Event>;
    const QAccessible::Event NAME = QAccessible::NameChanged, ALERT = QAccessible::Alert;
    struct Case {
        const char *key;
        SpokenText::Kind kind;
        QAccessible::Role role;
        Kinds saying, silenced; // what a tool is told of words, then of silence
        // clang-format off
    } cases[] = {
        {"latitude", SpokenText::READOUT, QAccessible::StaticText, {NAME}, {NAME}},
        {"status_message", SpokenText::STATUS, QAccessible::StaticText, {NAME, ALERT}, {NAME}},
        // A warning comes into view as it is said, and leaves with its words.
        {"warnings", SpokenText::ALARM, QAccessible::AlertMessage, {NAME, QAccessible::ObjectShow, ALERT},
         {NAME, QAccessible::ObjectHide}},
    };
    // clang-format on
    auto kinds = [](const std::vector<Notice> &told) {
        Kinds k;
        for (const Notice &n : told)
            k.push_back(n.kind);
        return k;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        SpokenText *spoken = SpokenText::on(&surface, c.key, QRect(10, 10, 100, 16), c.kind);
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(SpokenText::on(&surface, c.key, QRect(), c.kind), spoken); // one per key
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(spoken);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(iface->text(QAccessible::Description), c.key);
        EXPECT_TRUE(iface->state().invisible); // nothing to say yet
        EXPECT_EQ(iface->parent()->object(), &surface);
        noticesOf(spoken); // its coming into being is not what is tested

        spoken->say("first");
        EXPECT_EQ(iface->text(QAccessible::Name), "first");
        EXPECT_FALSE(iface->state().invisible);
        EXPECT_EQ(kinds(noticesOf(spoken)), c.saying);
        spoken->say("first");
        EXPECT_TRUE(noticesOf(spoken).empty()); // the same words are not said twice
        spoken->say("");
        EXPECT_EQ(kinds(noticesOf(spoken)), c.silenced); // silence is never an alert
    }
    // It takes nothing from the mouse and paints nothing over the surface.
    SpokenText *any = SpokenText::on(&surface, "latitude", QRect());
    EXPECT_TRUE(any->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(surface.childAt(20, 15), nullptr);
}

TEST_F(Spoken, AModeBoxIsACheckedOrClearFlag)
{
    QWidget surface;
    SpokenText *nav = SpokenText::on(&surface, "mode_nav", QRect(160, 224, 64, 24));
    nav->say("NAV");
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(nav);
    noticesOf(nav);
    for (int flag : {0, 1, 1, 0}) {
        const bool changes = flag != nav->flag();
        nav->setFlag(flag);
        EXPECT_EQ(iface->role(), QAccessible::CheckBox);
        EXPECT_EQ(bool(iface->state().checked), flag == 1);
        EXPECT_TRUE(iface->state().readOnly);
        EXPECT_EQ(noticesOf(nav).size(), changes ? 1u : 0u) << flag;
    }
}

} // namespace
