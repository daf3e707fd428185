#pragma once
// The uplink: every command to the aircraft is named, logged, queued and
// written as a frame by the retry engine on the main timer until the
// aircraft acknowledges it or six transmissions go unanswered. Only the head
// of the queue is ever in flight. The queue says how each command went; its
// owner words that for the operator.

#include "CommandSender.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

class DataLink;

enum class CommandOutcome {
    Succeeded, // acknowledged
    Failed,    // six transmissions went unanswered
    Sending,   // transmitted again; `transmissions` before this one
    Dropped,   // the queue was full: the command in flight gave way
    Answered,  // its reply arrived; the queue completes it at its next turn
};

struct CommandRecord {
    static constexpr int MAX_BYTES = 32;
    static constexpr int MAX_NAME = 63;
    static constexpr int TRANSMISSIONS = 6;

    DataLink *link = nullptr;
    int count = 0;
    std::array<std::int32_t, MAX_BYTES> bytes {};
    CommandSender *sender = nullptr;
    char16_t name[MAX_NAME + 1] = {};
    int retries = TRANSMISSIONS;

    void setName(const QString &text);
    QString nameText() const { return QString::fromUtf16(name); }
};

class CommandQueue {
public:
    static constexpr int SLOTS = 12;

    // Told of every outcome, with the command's name; the owner words it
    // for the operator, and chimes on a success when sounds are on.
    std::function<void(CommandOutcome, const QString &name, int transmissions)> onOutcome;
    // Tells an outcome the queue did not see itself (a reply that completes
    // a command chain, say).
    void report(CommandOutcome outcome, const QString &name, int transmissions = 0) const;

    // The handler of the queue-command message: takes a copy of `record`.
    void enqueue(const CommandRecord &record);
    // Removes the head, reporting success when asked.
    bool complete_head(bool success);
    // The retry engine, run once per timer tick.
    void retry(int tick);

    bool empty() const { return last < 0; }
    int size() const { return last + 1; }
    const CommandRecord &head() const { return entries[0]; }
    const CommandRecord &at(int i) const { return entries[static_cast<std::size_t>(i)]; }

    std::array<CommandRecord, SLOTS> entries {};
    int last = -1;
};

// Submits a command: queues it with the main window (message 1180) and
// appends its line to the command log. Bytes past 32 are ignored.
void submit_command(const QString &name, DataLink *link, CommandSender *sender, std::initializer_list<int> bytes);
void submit_command(const QString &name, DataLink *link, CommandSender *sender, int count, const int *bytes);
