#pragma once
// What the uplink and the decoder need of an operator control: the pending
// flag of the button that sent a command, and a way to find a control by
// page and identifier.

#include "controls/ControlIds.h"

#include <QString>

class CommandSender {
public:
    virtual ~CommandSender() = default;
    // False while a command sent for this control is pending.
    virtual bool acknowledged() const = 0;
    // Sets the flag and redraws the control so its pending look follows.
    virtual void setAcknowledged(bool acknowledged) = 0;
    virtual QString caption() const = 0;
};

class SenderDirectory {
public:
    virtual ~SenderDirectory() = default;
    // The control, or null when that page has no such control.
    virtual CommandSender *sender(int page, int controlId) = 0;
};

// Sets the control's acknowledged flag, if the control exists.
inline void markAcknowledged(SenderDirectory *controls, int page, int controlId)
{
    if (!controls)
        return;
    if (CommandSender *s = controls->sender(page, controlId))
        s->setAcknowledged(true);
}
