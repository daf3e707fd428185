/*
 * Lets the telemetry side reach controls by page and identifier. Button lookups and text reads for
 * page 0 go to the main window's top buttons; everything else goes to the tool panel given by
 * setPanel, and with no panel or no such control the calls do nothing or return empty. Each button
 * that sends commands is wrapped once in a ButtonSender owned here, so a queued command can still
 * ask after its sender after the button has gone.
 */
#include "StationControls.h"

#include "dxui/CButtonDx.h"
#include "dxui/CDlgTools.h"
#include "CMapDlg.h"
#include "dxui/CStaticDx.h"

namespace {

// A Dx button as the sender of a command: its pending look follows the flag.
class ButtonSender : public CommandSender {
public:
    // The QPointer turns null when the button is deleted; from then on the sender reads as
    // unacknowledged with an empty caption, and setAcknowledged does nothing.
    explicit ButtonSender(CButtonDx *button) : button_(button) {}
    bool acknowledged() const override { return button_ && button_->acknowledged; }
    void setAcknowledged(bool value) override
    {
        if (!button_)
            return;
        button_->acknowledged = value;
        // The redraw switches between the pending texture and the normal one.
        button_->DrawButton();
    }
    QString caption() const override { return button_ ? button_->text() : QString(); }
    bool speaksFor(const CButtonDx *button) const { return button_ == button; }

private:
    QPointer<CButtonDx> button_;
};

} // namespace

void StationControls::setPanel(CDlgTools *panel) { panel_ = panel; }

CButtonDx *StationControls::button(int page, int controlId) const
{
    if (page == PAGE_MAIN)
        return main_.topButton(controlId);
    return panel_ ? panel_->button(page, controlId) : nullptr;
}

CommandSender *StationControls::sender(int page, int controlId)
{
    CButtonDx *b = button(page, controlId);
    if (!b)
        return nullptr;
    // A new button gets a null entry here, which is filled just below.
    CommandSender *&known = byButton_[b];
    // A new button may reuse a gone one's address: then it gets its own sender.
    if (!known || !static_cast<ButtonSender *>(known)->speaksFor(b)) {
        senders_.push_back(std::make_unique<ButtonSender>(b));
        known = senders_.back().get();
    }
    return known;
}

void StationControls::setLit(int page, int controlId, bool lit)
{
    if (CButtonDx *b = button(page, controlId))
        b->SetLit(lit);
}

void StationControls::setLit(int page, int controlId, bool lit, const QString &textWhenSet,
                             const QString &textWhenClear)
{
    // An empty text is passed as null, so that state keeps its current caption.
    if (CButtonDx *b = button(page, controlId))
        b->SetLit(lit, textWhenSet.isEmpty() ? nullptr : &textWhenSet,
                  textWhenClear.isEmpty() ? nullptr : &textWhenClear);
}

void StationControls::setTwoStateText(int page, int controlId, bool state)
{
    if (panel_)
        if (auto *s = qobject_cast<CStaticDx *>(panel_->control(page, controlId)))
            s->SetTwoStateText(state);
}

QString StationControls::controlText(int page, int controlId) const
{
    if (page == PAGE_MAIN) {
        CButtonDx *b = main_.topButton(controlId);
        return b ? b->text() : QString();
    }
    return panel_ ? panel_->controlText(page, controlId) : QString();
}

void StationControls::setControlText(int page, int controlId, const QString &text)
{
    if (panel_)
        panel_->setControlText(page, controlId, text);
}

void StationControls::setChecked(int page, int controlId, bool checked)
{
    if (panel_)
        panel_->setChecked(page, controlId, checked);
}

void StationControls::selectEntry(int page, int controlId, int index)
{
    if (panel_)
        panel_->selectEntry(page, controlId, index);
}
