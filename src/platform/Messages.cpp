/*
 * Delivers numbered messages to MessageTarget objects, either through the Qt event loop or by a
 * direct call. post wraps a message in an event of a type registered once, and the target's event
 * override unpacks it and calls dispatch on the target's thread. send calls dispatch directly when
 * already on that thread; otherwise it blocks on a queued invocation. The handler map has no lock
 * of its own.
 */
#include "Messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <atomic>

namespace platform {

namespace {

QEvent::Type messageEventType()
{
    // Function-local static initialisation runs once, so post and event always agree on one
    // registered type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class MessageEvent : public QEvent {
public:
    MessageEvent(int message, WParam w, LParam l) : QEvent(messageEventType()), message(message), w(w), l(l) {}
    const int message;
    const WParam w;
    const LParam l;
};

std::atomic<MessageTarget *> theMainWindow {nullptr};

} // namespace

MessageTarget *mainWindow() { return theMainWindow.load(); }

void setMainWindow(MessageTarget *target) { theMainWindow = target; }

MessageTarget::MessageTarget(QObject *parent) : QObject(parent) {}

void MessageTarget::setHandler(int message, MessageHandler handler) { handlers_[message] = std::move(handler); }

void MessageTarget::removeHandler(int message) { handlers_.erase(message); }

LResult MessageTarget::dispatch(int message, WParam w, LParam l)
{
    auto it = handlers_.find(message);
    // Both a message with no entry and an empty function stored for it answer 0.
    if (it == handlers_.end() || !it->second)
        return 0;
    return it->second(w, l);
}

bool MessageTarget::event(QEvent *e)
{
    if (e->type() == messageEventType()) {
        auto *m = static_cast<MessageEvent *>(e);
        dispatch(m->message, m->w, m->l);
        // Message events are consumed here and never reach QObject::event.
        return true;
    }
    return QObject::event(e);
}

void post(MessageTarget *target, int message, WParam w, LParam l)
{
    // Qt takes ownership of the posted event and deletes it after delivery. A null target posts
    // nothing.
    if (target)
        QCoreApplication::postEvent(target, new MessageEvent(message, w, l));
}

LResult send(MessageTarget *target, int message, WParam w, LParam l)
{
    if (!target)
        return 0;
    if (QThread::currentThread() == target->thread())
        return target->dispatch(message, w, l);
    LResult result = 0;
    // A blocking queued call releases the caller even when the target is
    // destroyed before it runs, so a worker never hangs on a closing window.
    QMetaObject::invokeMethod(
        target, [target, message, w, l] { return target->dispatch(message, w, l); }, Qt::BlockingQueuedConnection,
        &result);
    return result;
}

} // namespace platform
