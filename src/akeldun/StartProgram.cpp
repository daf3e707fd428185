/*
 * Spawns a program by path with one argument and this process's environment, and with wait reaps
 * it.
 */
#include "akeldun/StartProgram.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace akeldun {

bool startProgram(const std::string &program, const std::string &argument, bool wait)
{
    std::string name = program;
    std::string option = argument;
    // posix_spawn takes non-const strings, so argv points into local copies.
    char *argv[] = {name.data(), option.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    if (wait) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return true;
}

} // namespace akeldun
