#pragma once
// Starting an uninstaller as a process of its own.

#include <string>

namespace akeldun {

// Starts `program` (a path, not looked up on PATH) with the one argument
// `argument`, in this process's environment and folder. With `wait`,
// returns once it has ended. False when it could not be started.
bool startProgram(const std::string &program, const std::string &argument, bool wait);

} // namespace akeldun
