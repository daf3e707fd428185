/*
 * Gives screen readers tailored interfaces for two station widget classes, through a factory keyed
 * by class name. It also installs that factory once, discards an interface Qt built before the
 * factory applied, and copies numeric object names into accessible descriptions. A button reports
 * checkable and checked from its two-state and lit flags and busy until acknowledged, and offers a
 * press action. A spoken text reports its own role, is read-only and not focusable, and counts as
 * invisible when empty.
 */
#include "DxAccessible.h"

#include "CButtonDx.h"
#include "SpokenText.h"

#include <QAccessibleWidget>

namespace {

// The identifier, unless someone gave a fuller description.
QString describedBy(const QWidget *w)
{
    return w->accessibleDescription().isEmpty() ? w->objectName() : w->accessibleDescription();
}

class ButtonDxAccessible : public QAccessibleWidget {
public:
    explicit ButtonDxAccessible(CButtonDx *button) : QAccessibleWidget(button, QAccessible::Button) {}

    CButtonDx *button() const { return static_cast<CButtonDx *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return button()->accessibleName().isEmpty() ? button()->text() : button()->accessibleName();
        case QAccessible::Description:
            return describedBy(button());
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = button()->twoState();
        // Checked is reported only for a two-state button, so a lit one-shot button is not
        // announced as checked.
        s.checked = button()->twoState() && button()->lit;
        s.busy = !button()->acknowledged;
        s.pressed = button()->drawState == CButtonDx::STATE_PRESSED;
        return s;
    }

    QStringList actionNames() const override { return QStringList {pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &action) override
    {
        // As a press from the keyboard: the button posts its command.
        if (action == pressAction() && button()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

class SpokenTextAccessible : public QAccessibleWidget {
public:
    explicit SpokenTextAccessible(SpokenText *spoken) : QAccessibleWidget(spoken, spoken->role()) {}

    SpokenText *spoken() const { return static_cast<SpokenText *>(widget()); }

    QAccessible::Role role() const override { return spoken()->role(); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return spoken()->text();
        case QAccessible::Description:
            return describedBy(spoken());
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.focusable = false;
        // A negative flag means the text has no on/off state, zero means off and a positive value
        // means on.
        s.checkable = spoken()->flag() >= 0;
        s.checked = spoken()->flag() > 0;
        // A warning that is not showing is not there.
        if (spoken()->text().isEmpty())
            s.invisible = true;
        return s;
    }
};

// A null return for any other class name leaves Qt to build its own interface.
QAccessibleInterface *stationInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("CButtonDx"))
        return new ButtonDxAccessible(static_cast<CButtonDx *>(object));
    if (className == QLatin1String("SpokenText"))
        return new SpokenTextAccessible(static_cast<SpokenText *>(object));
    return nullptr;
}

// Only a non-empty, all-digit name counts: "12" qualifies, while "" and "a12" do not.
bool isIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

void installDxAccessibility()
{
    // The static local's initialiser runs once, so repeated calls install the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(stationInterface);
        return true;
    }();
    (void)installed;
}

void adoptStationInterface(QWidget *control)
{
    installDxAccessibility();
    // When accessibility is inactive nothing is done; queries made later go through the installed
    // factory.
    if (!QAccessible::isActive())
        return; // nothing was asked of it yet
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
    // An interface of any other type is removed from Qt's cache, so the next query goes through
    // the factory again.
    if (iface && !dynamic_cast<ButtonDxAccessible *>(iface) && !dynamic_cast<SpokenTextAccessible *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void describeIdentifiers(QWidget *root)
{
    if (!root)
        return;
    // root itself is included, and a description someone already set is kept.
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all)
        if (w->accessibleDescription().isEmpty() && isIdentifier(w->objectName()))
            w->setAccessibleDescription(w->objectName());
}
