#include "SpokenText.h"

#include "DxAccessible.h"

#include <QAccessibleEvent>

SpokenText::SpokenText(QWidget *surface, const QString &key, Kind kind) : QWidget(surface), kind_(kind)
{
    setObjectName(key);
    setAccessibleDescription(key);
    // Nothing of its own on screen and nothing taken from the mouse: the
    // surface below stays exactly as it was.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    adoptStationInterface(this);
}

SpokenText *SpokenText::on(QWidget *surface, const QString &key, const QRect &place, Kind kind)
{
    if (!surface)
        return nullptr;
    if (auto *existing = surface->findChild<SpokenText *>(key, Qt::FindDirectChildrenOnly))
        return existing;
    auto *spoken = new SpokenText(surface, key, kind);
    spoken->setGeometry(place);
    // A warning is there only while it shows: its appearing is what a
    // screen reader announces.
    spoken->setVisible(kind != ALARM);
    return spoken;
}

QAccessible::Role SpokenText::role() const
{
    if (flag_ >= 0)
        return QAccessible::CheckBox;
    return kind_ == ALARM ? QAccessible::AlertMessage : QAccessible::StaticText;
}

void SpokenText::say(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    if (kind_ == ALARM)
        setVisible(!text_.isEmpty());
    // The status line and a warning that appears are worth interrupting
    // for; readouts are read when the operator asks for them.
    if ((kind_ == STATUS || kind_ == ALARM) && !text_.isEmpty()) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void SpokenText::setFlag(int flag)
{
    if (flag == flag_)
        return;
    const bool wasCheckable = flag_ >= 0;
    flag_ = flag;
    QAccessible::State changes;
    changes.checked = true;
    changes.checkable = wasCheckable != (flag_ >= 0);
    QAccessibleStateChangeEvent changed(this, changes);
    QAccessible::updateAccessibility(&changed);
}
