/*
 * Turns a command's outcome into the status line the operator reads, using the language table's
 * current formats. Succeeded and Answered read alike, and only Sending shows how many
 * transmissions have gone out.
 */
#include "CommandStatus.h"

#include "text/LanguageTable.h"

QString commandStatusText(CommandOutcome outcome, const QString &name, int transmissions)
{
    const LanguageTable &text = LanguageTable::instance();
    switch (outcome) {
    case CommandOutcome::Succeeded:
    case CommandOutcome::Answered:
        return formatText(text.statusFormat(LanguageTable::FORMAT_SUCCESS), name);
    case CommandOutcome::Failed:
        return formatText(text.statusFormat(LanguageTable::FORMAT_FAILED), name);
    case CommandOutcome::Sending:
        return formatText(text.statusFormat(LanguageTable::FORMAT_SENDING), name, transmissions);
    case CommandOutcome::Dropped:
        return formatText(text.text(TEXT_QUEUE_FULL), name);
    }
    return {};
}
