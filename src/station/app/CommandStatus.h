#pragma once
// What the operator reads of a command's outcome, in the language in force:
// the uplink says how a command went, the program words it.

#include "link/CommandQueue.h"

#include <QString>

QString commandStatusText(CommandOutcome outcome, const QString &name, int transmissions = 0);
