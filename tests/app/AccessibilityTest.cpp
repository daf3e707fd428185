// The station as a screen reader or an automation tool sees it from
// outside: every page's controls named and found by identifier in both
// languages, each in its group, and a command's outcome in the status line.
#include "StationFixture.h"

#include "AssistiveTools.h"

#include "app/StationControls.h"
#include "dxui/CButtonDx.h"
#include "dxui/CDlgDx.h"
#include "dxui/CGroupBoxDx.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

bool interactive(QAccessible::Role role)
{
    static const QAccessible::Role roles[] = {
        QAccessible::Button,       QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::List,     QAccessible::ProgressBar, QAccessible::Slider,
        QAccessible::SpinBox,      QAccessible::PageTab};
    return std::find(std::begin(roles), std::end(roles), role) != std::end(roles);
}

// One of the station's controls (not a part Qt makes inside one).
bool isControl(const QAccessibleInterface *iface)
{
    static const QRegularExpression identifier(QStringLiteral("^\\d+$"));
    return iface->object() && iface->object()->isWidgetType() &&
           identifier.match(iface->object()->objectName()).hasMatch();
}

// Walks what is shown under `iface`, reporting what a tool outside could
// not use: an interactive control without a name, a control without its
// identifier, a child whose parent disowns it, two controls that a name and
// its groups cannot tell apart.
void walk(QAccessibleInterface *iface, const QString &groups, QStringList &faults, QSet<QString> &seen)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child || child->state().invisible)
            continue;
        const QString name = child->text(QAccessible::Name);
        const QString where = groups + QLatin1Char('/') + name + QStringLiteral(" (") +
                              (child->object() ? child->object()->objectName() : QString()) + QLatin1Char(')');
        if (isControl(child)) {
            if (child->parent() == nullptr || child->parent()->object() != iface->object() ||
                iface->indexOfChild(child) != i)
                faults << where + " is not its parent's child";
            // (Qt's tab bar describes only its tabs; it is the panel's one tab bar.)
            if (child->text(QAccessible::Description) != child->object()->objectName() &&
                child->role() != QAccessible::PageTabList)
                faults << where + " does not carry its identifier";
            if (interactive(child->role())) {
                // On this platform a list box's name is its entry; what it
                // is for comes from its label, a frame or a buddy.
                const bool combo = child->role() == QAccessible::ComboBox;
                const QString known = combo ? static_cast<QWidget *>(child->object())->accessibleName() : name;
                // A button and the list of what it sends may share a name:
                // a reader tells them apart by their kinds.
                const QString key = groups + '/' + known + '#' + QString::number(child->role());
                if (known.trimmed().isEmpty())
                    faults << where + " has no name";
                else if (seen.contains(key))
                    faults << where + " cannot be told from another";
                if (combo && child->relations(QAccessible::Label).isEmpty())
                    faults << where + " has no label";
                seen.insert(key);
            }
        }
        const bool group = child->role() == QAccessible::Grouping;
        walk(child, group ? groups + QLatin1Char('/') + name : groups, faults, seen);
    }
}

class Accessibility : public StationFixture {
protected:
    QAccessibleInterface *findDescribed(QAccessibleInterface *iface, const QString &description)
    {
        if (iface->text(QAccessible::Description) == description)
            return iface;
        for (int i = 0; i < iface->childCount(); ++i)
            if (QAccessibleInterface *child = iface->child(i))
                if (QAccessibleInterface *found = findDescribed(child, description))
                    return found;
        return nullptr;
    }
    QAccessibleInterface *statusLine()
    {
        return findDescribed(QAccessible::queryAccessibleInterface(dlg.get()), QStringLiteral("status_message"));
    }
};

TEST_F(Accessibility, EveryPageIsNamedAndGroupedInBothLanguages)
{
    CDlgTools *panel = dlg->toolPanel();
    const bool startedChinese = dlg->topButton(MainWindow::Language)->lit;
    const int pages[] = {PAGE_CONTROL, PAGE_TOOLS, PAGE_PARAM1, PAGE_PARAM2, PAGE_ROUTE};
    for (int language = 0; language < 2; ++language) {
        SCOPED_TRACE(dlg->topButton(MainWindow::Language)->lit ? "Chinese" : "English");
        for (int index = 0; index < CDlgTools::PAGES; ++index) {
            panel->showPage(index);
            CDlgDx *page = panel->page(pages[index]);
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(page);
            ASSERT_NE(iface, nullptr);
            EXPECT_EQ(iface->text(QAccessible::Description), QString::number(pages[index]));
            QStringList faults;
            QSet<QString> seen;
            walk(iface, QString::number(pages[index]), faults, seen);
            EXPECT_EQ(faults.join('\n').toStdString(), "");
            EXPECT_GT(seen.size(), 8) << pages[index]; // the walk reached the controls

            // A control inside a group's frame is that group's, to a tool too.
            for (auto *group : page->findChildren<CGroupBoxDx *>())
                for (QWidget *w : page->findChildren<QWidget *>(QRegularExpression("^\\d+$"))) {
                    const QRect onPage(w->mapTo(page, QPoint(0, 0)), w->size());
                    if (w == group || !group->geometry().contains(onPage))
                        continue;
                    QAccessibleInterface *control = QAccessible::queryAccessibleInterface(w);
                    ASSERT_NE(control->parent(), nullptr);
                    EXPECT_EQ(control->parent()->object(), group)
                        << pages[index] << " control " << w->objectName().toStdString();
                }
        }
        // The window's own buttons and the panel's tabs and Hide button, too.
        for (QWidget *window : {static_cast<QWidget *>(dlg.get()), static_cast<QWidget *>(panel)}) {
            QStringList faults;
            QSet<QString> seen;
            walk(QAccessible::queryAccessibleInterface(window), window->objectName(), faults, seen);
            EXPECT_EQ(faults.join('\n').toStdString(), "");
        }
        dlg->OnCommand(MainWindow::Language, PAGE_MAIN);
    }
    EXPECT_EQ(dlg->topButton(MainWindow::Language)->lit, startedChinese);

    // The rows name their edits in the language in force.
    QAccessibleInterface *speed = QAccessible::queryAccessibleInterface(panel->control(PAGE_PARAM1, 1012));
    EXPECT_EQ(speed->text(QAccessible::Name), "TGT SPD");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->control(PAGE_PARAM1, 1037))->text(QAccessible::Name),
              "Turn Ctrl I");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->control(PAGE_PARAM1, 1042))->text(QAccessible::Name),
              "TGT SPD Set");
}

// What a tool listening to the station hears of its status line.
std::vector<std::pair<QObject *, QAccessible::Event>> toldTools;
void listen(QAccessibleEvent *event) { toldTools.emplace_back(event->object(), event->type()); }

TEST_F(Accessibility, ACommandsOutcomeIsSaidByTheStatusLine)
{
    ASSERT_TRUE(setAssistiveToolsListening(true));
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(listen);
    openPort();
    ASSERT_TRUE(dlg->dataLink()->is_open());
    struct Case {
        int button;
        bool answered;
        const char *said;
    } cases[] = {
        {ControlPage::ModeNav, true, "Command <NAV> is successful."},
        {ControlPage::ModeRpv, false, "Command <RPV> is failed,Any respond has not been received."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        CButtonDx *button = dlg->toolPanel()->button(PAGE_CONTROL, c.button);
        press(c.button, PAGE_CONTROL);
        QAccessibleInterface *buttonIface = QAccessible::queryAccessibleInterface(button);
        EXPECT_TRUE(buttonIface->state().busy); // pending until answered or given up
        toldTools.clear();
        if (c.answered)
            dlg->controls().sender(PAGE_CONTROL, c.button)->setAcknowledged(true); // as its acknowledgement does
        const bool said = processUntil(
            [&] {
                QAccessibleInterface *line = statusLine();
                return line && line->text(QAccessible::Name) == c.said;
            },
            10000);
        ASSERT_TRUE(said) << (statusLine() ? statusLine()->text(QAccessible::Name).toStdString() : "no status line");
        EXPECT_FALSE(buttonIface->state().busy);
        QObject *line = statusLine()->object();
        EXPECT_TRUE(std::count(toldTools.begin(), toldTools.end(), std::make_pair(line, QAccessible::Alert)) >= 1);
    }
    QAccessible::installUpdateHandler(previous);
    setAssistiveToolsListening(false);
}

} // namespace
