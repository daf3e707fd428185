#pragma once
// The station's windows talk through numbered messages with two integer
// parameters. A MessageTarget sits beside a window (as its child object) and
// holds that window's handlers, looked up by message number.

#include <QObject>

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace platform {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using MessageHandler = std::function<LResult(WParam, LParam)>;

// The numbers the station's windows exchange.
enum Message : int {
    MSG_OPERATOR_COMMAND = 1149,
    MSG_QUEUE_COMMAND = 1180,
    MSG_REPLAY_PROGRESS = 1199,
    MSG_DOWNLINK_FRAME = 1212,
    MSG_RUN_ON_UI = 1220,
    MSG_SERIAL_DATA = 1642,
};

class MessageTarget : public QObject {
    Q_OBJECT
public:
    explicit MessageTarget(QObject *parent = nullptr);

    void setHandler(int message, MessageHandler handler);
    void removeHandler(int message);

    // Runs the handler for `message` on the calling thread; 0 when none.
    LResult dispatch(int message, WParam w, LParam l);

protected:
    bool event(QEvent *e) override;

private:
    std::unordered_map<int, MessageHandler> handlers_;
};

// The application's main window, which receives the station-wide messages
// (operator commands, queued commands, frames). Null until one is set.
MessageTarget *mainWindow();
void setMainWindow(MessageTarget *target);

// Queues the message; the target's thread handles it later. Safe from any thread.
void post(MessageTarget *target, int message, WParam w, LParam l);

// Handles the message now. From the target's own thread the handler runs
// directly; from another thread the caller blocks until the target's thread
// has run it. Returns the handler's result (0 when the target went away).
LResult send(MessageTarget *target, int message, WParam w, LParam l);

} // namespace platform
