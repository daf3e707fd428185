/*
 * Splits a registered uninstall string into program and file in one pass. It skips leading blanks
 * and takes a quoted program up to its closing quote, or an unquoted one up to the first "-" that
 * follows a blank. Everything after the option letter is then the file, with one enclosing pair of
 * quotes removed.
 */
#include "akeldun/UninstallString.h"

namespace akeldun {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::optional<UninstallCommand> splitUninstallString(const std::string &text)
{
    UninstallCommand command;
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    std::size_t option = std::string::npos;
    if (at < text.size() && text[at] == '"') {
        const std::size_t close = text.find('"', at + 1);
        if (close == std::string::npos)
            return std::nullopt;
        command.program = text.substr(at + 1, close - at - 1);
        option = close + 1;
        while (option < text.size() && isBlank(text[option]))
            ++option;
        if (option >= text.size() || text[option] != '-')
            return std::nullopt;
    } else {
        // Example: in "/opt/x-1/un -fa" the "-" in "x-1" follows no blank; the option is the one
        // at index 12, the program "/opt/x-1/un" once its trailing blank is dropped, and the file
        // "a".
        for (std::size_t i = at + 1; i < text.size(); ++i)
            if (text[i] == '-' && isBlank(text[i - 1])) {
                option = i;
                break;
            }
        if (option == std::string::npos)
            return std::nullopt;
        command.program = text.substr(at, option - at);
        while (!command.program.empty() && isBlank(command.program.back()))
            command.program.pop_back();
    }
    // The option needs its letter; what follows the letter is the file.
    if (command.program.empty() || option + 1 >= text.size())
        return std::nullopt;
    command.file = text.substr(option + 2);
    // Only a matching pair is removed; a single leading quote stays part of the file.
    if (command.file.size() >= 2 && command.file.front() == '"' && command.file.back() == '"')
        command.file = command.file.substr(1, command.file.size() - 2);
    return command;
}

} // namespace akeldun
