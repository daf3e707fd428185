/*
 * Opens a pseudo-terminal, keeps its master end non-blocking for the test and sets the terminal
 * side raw. Any constructor step that fails closes the master, so ok() turns false. ScratchFolder
 * gives linkAs a fresh current folder.
 */
#include "Pty.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

TestPty::TestPty()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        hangUp();
        return;
    }
    char name[PATH_MAX];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        hangUp();
        return;
    }
    device_ = name;
    // Non-blocking, so readAll returns once the buffer is drained, and write retries on EAGAIN.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Raw from the start so nothing is echoed before the station opens.
    const int side = ::open(name, O_RDWR | O_NOCTTY);
    if (side >= 0) {
        termios raw {};
        tcgetattr(side, &raw);
        cfmakeraw(&raw);
        tcsetattr(side, TCSANOW, &raw);
        ::close(side);
    }
}

TestPty::~TestPty() { hangUp(); }

bool TestPty::linkAs(int port)
{
    mkdir("ports", 0755);
    const std::string link = "ports/COM" + std::to_string(port);
    // An existing link of that name would make symlink fail.
    unlink(link.c_str());
    return symlink(device_.c_str(), link.c_str()) == 0;
}

bool TestPty::write(const std::vector<std::uint8_t> &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                usleep(100);
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<std::uint8_t> TestPty::readAll()
{
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[256];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    return out;
}

void TestPty::hangUp()
{
    if (master_ >= 0)
        ::close(master_);
    // Reset so that the destructor's call after an explicit hang-up closes nothing.
    master_ = -1;
}

// dir_ is declared first, so the folder exists before the current path is recorded and switched.
ScratchFolder::ScratchFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }

ScratchFolder::~ScratchFolder() { QDir::setCurrent(previous_); }
