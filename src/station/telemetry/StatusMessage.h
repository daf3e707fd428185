#pragma once
// The operator's one-line status text at the right of the top strip, and the
// request to redraw the strip at the next tick instead of its regular turn.

#include <QString>

struct StatusMessage {
    static constexpr int MAX_LENGTH = 511;

    QString text;
    bool status_refresh_pending = false;

    void set(const QString &message) { text = message.left(MAX_LENGTH); }
};
