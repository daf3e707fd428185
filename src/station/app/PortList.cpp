/*
 * Keeps a combo box of serial ports current. refresh rebuilds it from serial::availablePorts, and
 * each row carries its COM number as user data, its device under DEVICE_ROLE, and a label under
 * LABEL_ROLE and as tooltip. The delegate shows the label in the open popup while the closed box
 * shows the name. An event filter refills the list just before it opens, keeping the current
 * choice, and takePort gives a selected device without a COM number one before returning it.
 */
#include "PortList.h"

#include "link/PortMap.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {

// These roles sit above Qt::UserRole because addItem stores the port number in Qt::UserRole
// itself.
constexpr int DEVICE_ROLE = Qt::UserRole + 1;
constexpr int LABEL_ROLE = Qt::UserRole + 2;

// The open list says what each port reaches; the closed one, narrow on the
// page, shows only the port's name.
class LabelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString label = index.data(LABEL_ROLE).toString();
        // A row with an empty label keeps its name.
        if (!label.isEmpty())
            option->text = label;
    }
};

} // namespace

// The combo is the parent, so this object is deleted with it; a null combo leaves every method
// doing nothing.
PortList::PortList(QComboBox *combo) : QObject(combo), combo_(combo)
{
    if (!combo)
        return;
    combo->installEventFilter(this);
    combo->view()->setItemDelegate(new LabelDelegate(combo->view()));
    // The popup is kept at least 260 pixels wide so that labels fit, though the closed box is
    // narrow.
    combo->view()->setMinimumWidth(260);
}

void PortList::refresh(int keep, const QString &keepDevice)
{
    if (!combo_)
        return;
    // Signals are blocked so that clearing and refilling emit no index changes.
    const QSignalBlocker quiet(combo_);
    combo_->clear();
    int selected = -1;
    auto add = [this](const serial::PortChoice &choice) {
        const int row = combo_->count();
        combo_->addItem(QString::fromStdString(choice.name), choice.port);
        combo_->setItemData(row, QString::fromStdString(choice.device), DEVICE_ROLE);
        combo_->setItemData(row, QString::fromStdString(choice.label), LABEL_ROLE);
        combo_->setItemData(row, QString::fromStdString(choice.label), Qt::ToolTipRole);
    };
    for (const serial::PortChoice &choice : serial::availablePorts()) {
        // A row with a COM number matches keep; a row without one matches only when keep is 0 and
        // its device equals keepDevice. For example, keep 3 selects the COM3 row; if several rows
        // match, the last one wins.
        if (choice.port != 0 ? choice.port == keep : keep == 0 && QString::fromStdString(choice.device) == keepDevice)
            selected = combo_->count();
        add(choice);
    }
    // A wanted port that is not present is appended with no device and selected. With keep 0 and
    // no device match, nothing is selected.
    if (selected < 0 && keep >= serial::MIN_PORT && keep <= serial::MAX_PORT) {
        // The operator's port, though nothing answers to it now.
        selected = combo_->count();
        add({keep, {}, "COM" + std::to_string(keep), serial::portListLabel(keep)});
    }
    combo_->setCurrentIndex(selected);
}

// The current row's Qt::UserRole data is its port; device rows were added with port 0.
int PortList::selectedPort() const { return combo_ && combo_->currentIndex() >= 0 ? combo_->currentData().toInt() : 0; }

int PortList::takePort()
{
    if (!combo_ || combo_->currentIndex() < 0)
        return 0;
    // A row that already has a COM number is returned as is.
    if (const int port = selectedPort())
        return port;
    // A zero result leaves the list as it is.
    const int port = serial::linkDevice(combo_->currentData(DEVICE_ROLE).toString().toStdString());
    if (port)
        refresh(port);
    return port;
}

bool PortList::eventFilter(QObject *watched, QEvent *event)
{
    // Just before the list opens, by mouse or by keyboard.
    const bool opening =
        event->type() == QEvent::MouseButtonPress ||
        (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space ||
                                               static_cast<QKeyEvent *>(event)->modifiers() & Qt::AltModifier));
    // The current port and device are passed so that the refilled list keeps the operator's
    // choice.
    if (watched == combo_ && opening)
        refresh(selectedPort(), combo_->currentData(DEVICE_ROLE).toString());
    // The event is not consumed, so the combo still opens its popup.
    return QObject::eventFilter(watched, event);
}
