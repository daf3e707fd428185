#pragma once
// The operator's one-line status text at the right of the top strip, and the
// request to redraw the strip at the next tick instead of its regular turn.
// A message knows when it came and, where it says how things stand, while
// it stays true: one that no longer holds is taken off the line.

#include <QString>

#include <chrono>
#include <functional>
#include <utility>

struct StatusMessage {
    using Clock = std::chrono::steady_clock;
    static constexpr int MAX_LENGTH = 511;

    QString text;
    bool status_refresh_pending = false;
    Clock::time_point setAt {};
    // True while the message holds; unset, it holds and only grows old.
    std::function<bool()> holds;

    void set(const QString &message, std::function<bool()> holdsWhile = {})
    {
        text = message.left(MAX_LENGTH);
        setAt = Clock::now();
        holds = std::move(holdsWhile);
    }
    // Takes off a message that no longer holds; true when it did.
    bool expire()
    {
        if (text.isEmpty() || !holds || holds())
            return false;
        text.clear();
        holds = nullptr;
        status_refresh_pending = true;
        return true;
    }
};
