#pragma once
// The Control page's port list: the ports that exist, each with the device it
// reaches, filled again whenever the operator opens it (a USB radio may just
// have been plugged in). Entries carry their COM number; the setting keeps
// that number, so a choice survives ports coming and going.

#include <QObject>
#include <QPointer>

class QComboBox;

class PortList : public QObject {
public:
    explicit PortList(QComboBox *combo);

    // Fills the list anew and selects port `keep` (1..1024), listed as
    // having no device when it has none; for 0, the entry of `keepDevice`.
    void refresh(int keep, const QString &keepDevice = {});
    // The selected entry's COM number; 0 when none is selected or the entry
    // is a device without one.
    int selectedPort() const;
    // The port to open: the selected one, after giving a device without a
    // COM number the first free one. 0 when there is none.
    int takePort();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QComboBox> combo_;
};
