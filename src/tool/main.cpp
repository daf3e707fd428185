// corvane-tool: the station's work without its window, for scripts, reports
// and tests. Built on the station's own libraries.
#include "ToolCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace {

// Lists every command in table order with its one-line summary, on stdout when the listing was
// asked for and on stderr when it goes with an error.
void usage(std::FILE *out)
{
    int count = 0;
    const tool::Command *list = tool::commands(count);
    std::fprintf(out, "usage: corvane-tool COMMAND [arguments]\n"
                      "       corvane-tool help COMMAND\n"
                      "       corvane-tool --help | --version\n\ncommands:\n");
    for (int i = 0; i < count; ++i)
        std::fprintf(out, "  %-12s %s\n", list[i].name, list[i].summary);
}

const tool::Command *find(const char *name)
{
    int count = 0;
    const tool::Command *list = tool::commands(count);
    // Looks only at the first `count` entries, so the table's closing entry, whose name is null,
    // never reaches strcmp.
    for (int i = 0; i < count; ++i)
        if (std::strcmp(list[i].name, name) == 0)
            return &list[i];
    return nullptr;
}

void commandHelp(const tool::Command &command)
{
    std::printf("usage: corvane-tool %s %s\n\n%s\n", command.name, command.synopsis, command.help);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        usage(stderr);
        return tool::BAD_INPUT;
    }
    const char *first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        usage(stdout);
        return tool::OK;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("corvane-tool %s\n", CORVANE_VERSION);
        return tool::OK;
    }
    // `help` alone lists the commands on stdout and exits 0; `help` with an unknown name, e.g.
    // `help nosuch`, lists them on stderr and exits 2.
    if (std::strcmp(first, "help") == 0) {
        const tool::Command *command = argc > 2 ? find(argv[2]) : nullptr;
        if (!command) {
            usage(argc > 2 ? stderr : stdout);
            return argc > 2 ? tool::BAD_INPUT : tool::OK;
        }
        commandHelp(*command);
        return tool::OK;
    }
    const tool::Command *command = find(first);
    if (!command) {
        std::fprintf(stderr, "corvane-tool: no command '%s'\n", first);
        usage(stderr);
        return tool::BAD_INPUT;
    }
    // A --help anywhere among the command's arguments shows its help and exits 0 without running
    // the command.
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            commandHelp(*command);
            return tool::OK;
        }
    // Drawing needs a GUI application (on the offscreen platform without a
    // display); the rest runs without one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made only after the platform variable is settled, since the GUI application picks its
    // platform when it is constructed.
    QGuiApplication app(argc, argv);
    // Drops the program path and the command name, so the command gets only its own arguments.
    QStringList arguments = QCoreApplication::arguments().mid(2);
    return command->run(arguments);
}
