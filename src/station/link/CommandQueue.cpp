/*
 * Carries commands from submit_command to the aircraft. The record goes to the main window's
 * queue-command message, whose handler calls enqueue. The timer then calls retry once per tick,
 * which writes the head's frame through its DataLink until its sender reads as acknowledged or its
 * retries run out. complete_head shifts the array down so that entries[0] stays the one command in
 * flight, and each outcome goes to onOutcome.
 */
#include "CommandQueue.h"

#include "CommandLog.h"
#include "DataLink.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

void CommandRecord::setName(const QString &text)
{
    const QString cut = text.left(MAX_NAME);
    std::fill(std::begin(name), std::end(name), u'\0');
    std::copy(cut.utf16(), cut.utf16() + cut.size(), name);
}

void CommandQueue::report(CommandOutcome outcome, const QString &name, int transmissions) const
{
    if (onOutcome)
        onOutcome(outcome, name, transmissions);
}

void CommandQueue::enqueue(const CommandRecord &record)
{
    // `last` indexes the newest entry. With 11 queued, a twelfth lands in entries[11] before the
    // head is dropped, which brings the queue back to 11.
    entries[static_cast<std::size_t>(++last)] = record;
    if (last > SLOTS - 2) {
        // The twelfth slot was taken: the oldest command, the one in flight,
        // gives way so that the newest can go out.
        CommandSender *dropped = head().sender;
        report(CommandOutcome::Dropped, head().nameText());
        complete_head(false);
        // Its button leaves the pending look as for a command given up;
        // otherwise it would show pending forever.
        if (dropped)
            dropped->setAcknowledged(true);
    }
}

bool CommandQueue::complete_head(bool success)
{
    if (last < 0)
        return true;
    if (success)
        report(CommandOutcome::Succeeded, head().nameText());
    std::move(entries.begin() + 1, entries.begin() + last + 1, entries.begin());
    entries[static_cast<std::size_t>(last)] = CommandRecord {};
    --last;
    return true;
}

void CommandQueue::retry(int tick)
{
    if (last < 0)
        return;
    CommandRecord &h = entries[0];
    const int r = h.retries;
    // The wait grows as retries run down: periods of 10, 20, 30, 40, 50 and 60 ticks for retries 6
    // down to 1, then 10 more ticks before failure at 0.
    const int period = r == 0 ? 10 : (7 - r) * 10;
    if (tick % period != 0)
        return;
    // A head without a sender is never completed as a success here; it is sent six times and then
    // fails.
    if (h.sender && h.sender->acknowledged()) {
        complete_head(true);
    } else if (r > 0) {
        if (h.link)
            h.link->write_frame(h.count, h.bytes.data());
        report(CommandOutcome::Sending, h.nameText(), CommandRecord::TRANSMISSIONS - r);
        --h.retries;
    } else {
        CommandSender *sender = h.sender;
        report(CommandOutcome::Failed, h.nameText());
        complete_head(false);
        if (sender)
            sender->setAcknowledged(true);
    }
}

void submit_command(const QString &name, DataLink *link, CommandSender *sender, int count, const int *bytes)
{
    CommandRecord record;
    record.link = link;
    record.count = std::max(count, 0);
    // A count of 40 copies 32 bytes, and a negative count copies none.
    std::copy(bytes, bytes + std::min(record.count, CommandRecord::MAX_BYTES), record.bytes.begin());
    record.count = std::min(record.count, CommandRecord::MAX_BYTES);
    record.sender = sender;
    record.setName(name);
    // `record` lives on this stack frame, so the message's handler has to copy it before this call
    // returns.
    platform::send(platform::mainWindow(), platform::MSG_QUEUE_COMMAND, reinterpret_cast<platform::WParam>(&record), 0);

    static const std::array<std::int32_t, 6> noClock {};
    const QString line =
        commandlog::formatLine(link ? link->vehicle_clock() : noClock, record.bytes.data(), record.count);
    if (!commandlog::append(line)) {
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "Corvane: cannot write %s (%s); commands are sent all the same\n",
                         commandlog::FILE_NAME,
                         errno == ELOOP ? "it is a link, which is not followed" : std::strerror(errno));
        told = true;
    }
}

void submit_command(const QString &name, DataLink *link, CommandSender *sender, std::initializer_list<int> bytes)
{
    submit_command(name, link, sender, static_cast<int>(bytes.size()), bytes.begin());
}
