#include "ToolCommand.h"

namespace tool {

namespace {

// clang-format off
const Command COMMANDS[] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr}, // the end
};
// clang-format on

} // namespace

const Command *commands(int &count)
{
    count = int(sizeof COMMANDS / sizeof COMMANDS[0]) - 1;
    return COMMANDS;
}

} // namespace tool
