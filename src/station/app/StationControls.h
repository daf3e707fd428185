#pragma once
// The operator's controls as the decoder and the uplink see them: the tool
// panel's pages and the main window's own buttons, by page and identifier.

#include "telemetry/TelemetryReceivers.h"

#include <QPointer>

#include <map>
#include <memory>
#include <vector>

class CButtonDx;
class CDlgTools;
class CMapDlg;

class StationControls : public ControlSurface {
public:
    explicit StationControls(CMapDlg &main) : main_(main) {}
    void setPanel(CDlgTools *panel);

    CommandSender *sender(int page, int controlId) override;
    void setLit(int page, int controlId, bool lit) override;
    void setLit(int page, int controlId, bool lit, const QString &textWhenSet, const QString &textWhenClear) override;
    void setTwoStateText(int page, int controlId, bool state) override;
    QString controlText(int page, int controlId) const override;
    void setControlText(int page, int controlId, const QString &text) override;
    void setChecked(int page, int controlId, bool checked) override;
    void selectEntry(int page, int controlId, int index) override;

    CButtonDx *button(int page, int controlId) const;

private:
    CMapDlg &main_;
    QPointer<CDlgTools> panel_;
    // Senders live as long as this object: queued commands keep pointing at
    // them even after their button has gone.
    std::vector<std::unique_ptr<CommandSender>> senders_;
    std::map<CButtonDx *, CommandSender *> byButton_;
};
