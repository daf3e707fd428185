/*
 * Checks the message layer's two ways of delivering a number to a MessageTarget's handler. post
 * only queues the message, and the handler runs when the thread's events are processed. send runs
 * the handler at once and returns its LResult. A send from another thread blocks until the
 * target's own thread processes events, and the handler then runs on that thread. Deleting a
 * target while such a send is still queued releases the sender with 0, and the handler never runs.
 */
#include "platform/Messages.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace platform;

TEST(Messages, PostQueuesAndSendRunsNow)
{
    MessageTarget target;
    std::vector<std::pair<WParam, LParam>> seen;
    target.setHandler(MSG_OPERATOR_COMMAND, [&](WParam w, LParam l) {
        seen.emplace_back(w, l);
        return LResult(7);
    });
    // The posted pair 1007 and 147 ends up in seen[1], after the pair from the later send, so a
    // posted message waits for processFor instead of running in call order.
    post(&target, MSG_OPERATOR_COMMAND, 1007, 147);
    EXPECT_TRUE(seen.empty()); // queued, not run
    EXPECT_EQ(send(&target, MSG_OPERATOR_COMMAND, 1086, 0), 7);
    ASSERT_EQ(seen.size(), 1u);
    processFor(20);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (std::pair<WParam, LParam>(1007, 147)));
    // Numbers without a handler are answered with 0 and do nothing.
    EXPECT_EQ(send(&target, MSG_REPLAY_PROGRESS, 50, 0), 0);
    // Once its handler is removed, the number gets the same answer of 0 as a number that never had
    // a handler.
    target.removeHandler(MSG_OPERATOR_COMMAND);
    EXPECT_EQ(send(&target, MSG_OPERATOR_COMMAND, 1, 1), 0);
}

TEST(Messages, SendFromAnotherThreadWaitsForTheTargetThread)
{
    MessageTarget target;
    std::thread::id handledOn;
    target.setHandler(MSG_DOWNLINK_FRAME, [&](WParam w, LParam) {
        handledOn = std::this_thread::get_id();
        return LResult(w * 2);
    });
    // -1 means the send has not returned yet. The handler doubles 21 to 42, so processUntil waits
    // for exactly that value.
    std::atomic<LResult> result {-1};
    std::thread worker([&] { result = send(&target, MSG_DOWNLINK_FRAME, 21, 0); });
    // Until this thread runs its events, the sender stays blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result.load(), -1);
    ASSERT_TRUE(processUntil([&] { return result.load() == 42; }, 3000));
    worker.join();
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST(Messages, SenderIsReleasedWhenTheTargetGoesAway)
{
    auto *target = new MessageTarget;
    bool handled = false;
    target->setHandler(MSG_DOWNLINK_FRAME, [&](WParam, LParam) {
        handled = true;
        return LResult(1);
    });
    std::atomic<bool> sending {false};
    std::atomic<LResult> result {-1};
    std::thread worker([&] {
        sending = true;
        result = send(target, MSG_DOWNLINK_FRAME, 0, 0);
    });
    while (!sending)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the call is queued by now
    // If deleting the queued target did not release the blocked send, worker.join below would
    // hang.
    delete target;                                              // before the event loop ever ran it
    worker.join();
    EXPECT_FALSE(handled);
    EXPECT_EQ(result.load(), 0);
}

} // namespace
