/*
 * Maps COM numbers to serial devices for the port menu. A COM<n> entry in the ports folder (a
 * symbolic link, as linkDevice makes) wins over the machine's own /dev/ttyS<n-1>. availablePorts
 * lists the linked numbers first, then the ttyS ports whose UART the kernel reports, then the USB
 * and ACM devices that no link already resolves to. portListLabel says whether a port's link is
 * stale or missing, or whether its device is some process's controlling terminal. linkDevice gives
 * a device the lowest COM number that is neither linked nor backed by a UART.
 */
#include "PortMap.h"

#include "wire/PortOwner.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace serial {

std::string portsFolder() { return "ports"; }

std::string portDevicePath(int port)
{
    const std::string linked = portsFolder() + "/COM" + std::to_string(port);
    struct stat st {};
    // lstat, not stat, is used so that a link whose device is gone still takes the number instead
    // of falling back to ttyS. COM1 falls back to /dev/ttyS0.
    if (lstat(linked.c_str(), &st) == 0)
        return linked;
    return "/dev/ttyS" + std::to_string(port - 1);
}

bool portLinkStale(int port)
{
    const std::string linked = portsFolder() + "/COM" + std::to_string(port);
    struct stat st {};
    return lstat(linked.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
           portowner::claimOf(linked) == portowner::Claim::Orphaned;
}

std::string portDeviceTarget(int port)
{
    char resolved[PATH_MAX];
    // realpath fails on a dangling link or a missing device, which gives an empty string that
    // callers read as no device.
    if (!realpath(portDevicePath(port).c_str(), resolved))
        return {};
    return resolved;
}

namespace {

// What a link names, even when that is gone; empty for no link.
std::string linkTarget(const std::string &path)
{
    char target[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length; an error or
    // an empty result gives an empty string.
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

// The numbers after `prefix` among the names of `folder`, ascending.
std::vector<int> numberedNames(const std::string &folder, const std::string &prefix)
{
    std::vector<int> numbers;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return numbers;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        // Allowing at most four digits keeps std::stoi in range. COM1a and COM12345 are skipped
        // here, and COM007 counts as 7; a bare COM was already skipped above.
        if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        numbers.push_back(std::stoi(digits));
    }
    closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Every machine has ttyS nodes; the serial core says which hold a UART.
bool uartPresent(const std::string &sysTty, int k)
{
    std::ifstream type(sysTty + "/ttyS" + std::to_string(k) + "/type");
    int uart = 0;
    return (type >> uart) && uart != 0;
}

} // namespace

bool terminalInUse(const std::string &device)
{
    struct stat st {};
    if (stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    DIR *proc = opendir("/proc");
    if (!proc)
        return false;
    bool inUse = false;
    while (const dirent *entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(file, line))
            continue;
        // pid (name) state ppid pgrp session tty_nr ...; the name may hold anything.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long ppid = 0, group = 0, session = 0, tty = 0;
        // Fields are read from after the last ')' because the command name may itself hold spaces
        // or parentheses. A tty_nr of 0 means the process has no controlling terminal.
        if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld %ld %ld", &state, &ppid, &group, &session, &tty) != 5 ||
            tty == 0)
            continue;
        const unsigned long number = static_cast<unsigned long>(tty);
        // tty_nr keeps the major in bits 8-19 and the minor in bits 0-7 plus 20-31, so 0x8801
        // decodes to major 0x88 and minor 1.
        const unsigned ttyMajor = (number >> 8) & 0xFFF;
        const unsigned ttyMinor = (number & 0xFF) | ((number >> 12) & 0xFFF00);
        if (ttyMajor == major(st.st_rdev) && ttyMinor == minor(st.st_rdev)) {
            inUse = true;
            break;
        }
    }
    closedir(proc);
    return inUse;
}

std::string portListLabel(int port)
{
    std::string label = "COM" + std::to_string(port);
    const std::string target = portDeviceTarget(port);
    // A stale link is labelled as stale even when it still resolves to a device.
    if (portLinkStale(port))
        return label + " (stale: " + linkTarget(portsFolder() + "/COM" + std::to_string(port)) + ")";
    if (!target.empty())
        return label + " (" + target + (terminalInUse(target) ? ", a terminal in use)" : ")");
    const std::string named = linkTarget(portsFolder() + "/COM" + std::to_string(port));
    return label + (named.empty() ? " (no device)" : " (missing: " + named + ")");
}

std::vector<PortChoice> availablePorts(const std::string &devFolder, const std::string &sysTty)
{
    std::vector<PortChoice> ports;
    std::set<int> numbered;
    std::set<std::string> linked; // devices some link already names
    for (int n : numberedNames(portsFolder(), "COM")) {
        if (n < MIN_PORT || n > MAX_PORT)
            continue;
        const std::string target = portDeviceTarget(n);
        const std::string named = linkTarget(portsFolder() + "/COM" + std::to_string(n));
        ports.push_back({n, target.empty() ? named : target, "COM" + std::to_string(n), portListLabel(n)});
        numbered.insert(n);
        if (!target.empty())
            linked.insert(target);
    }
    for (int k : numberedNames(sysTty, "ttyS")) {
        const int n = k + 1;
        // A ttyS port is skipped when the ports folder already supplies its COM number, so a link
        // overrides the machine's port with the same number.
        if (!uartPresent(sysTty, k) || n > MAX_PORT || numbered.count(n))
            continue;
        const std::string device = devFolder + "/ttyS" + std::to_string(k);
        ports.push_back({n, device, "COM" + std::to_string(n), "COM" + std::to_string(n) + " (" + device + ")"});
        numbered.insert(n);
    }
    for (const char *kind : {"ttyUSB", "ttyACM"})
        for (int k : numberedNames(devFolder, kind)) {
            const std::string device = devFolder + "/" + kind + std::to_string(k);
            char resolved[PATH_MAX];
            // Comparing resolved paths with the link targets keeps a USB or ACM device from
            // appearing twice. Such devices get number 0, since they have no COM number.
            if (!realpath(device.c_str(), resolved) || linked.count(resolved))
                continue;
            const std::string name = kind + std::to_string(k);
            ports.push_back({0, device, name, name + " (" + device + ")"});
        }
    return ports;
}

int linkDevice(const std::string &device)
{
    if (mkdir(portsFolder().c_str(), 0755) != 0 && errno != EEXIST)
        return 0;
    for (int n = MIN_PORT; n <= MAX_PORT; ++n) {
        // Free: no link, and no serial port of the machine answers to it.
        const std::string path = portsFolder() + "/COM" + std::to_string(n);
        struct stat st {};
        // lstat also sees dangling links, so a number held by a broken link stays taken.
        if (lstat(path.c_str(), &st) == 0 || uartPresent("/sys/class/tty", n - 1))
            continue;
        // Only the first free number is tried; if symlink fails there, 0 is returned without
        // trying a higher number.
        return symlink(device.c_str(), path.c_str()) == 0 ? n : 0;
    }
    return 0;
}

} // namespace serial
