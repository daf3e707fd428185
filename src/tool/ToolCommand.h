#pragma once
// corvane-tool's commands: each is a file of its own with one entry in the
// table (Commands.cpp). A command's exit status: 0 done, 1 done and the check
// it makes failed, 2 bad input (told on stderr).

#include <QStringList>

namespace tool {

enum Exit : int { OK = 0, CHECK_FAILED = 1, BAD_INPUT = 2 };

struct Command {
    const char *name;
    const char *synopsis; // the arguments, as --help shows them
    const char *summary;  // one line
    // The arguments after the command's name; the text of `help NAME`.
    int (*run)(const QStringList &arguments);
    const char *help;
};

// Every command, in the order --help lists them.
const Command *commands(int &count);

} // namespace tool
