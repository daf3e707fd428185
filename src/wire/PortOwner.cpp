/*
 * Keeps a port link's owner note and judges whether its writer still holds the terminal. claimOf
 * reads the note, checks that the link still points at the noted device, then asks holdsTerminal.
 * holdsTerminal walks the process's descriptors under /proc, reading each one's link target and,
 * for pseudo-terminal masters, the tty-index in its fdinfo.
 */
#include "PortOwner.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace portowner {

namespace {

std::string linkTarget(const std::string &path)
{
    char target[PATH_MAX];
    // The string is built from the count, as readlink adds no terminating zero; a failed or empty
    // read gives an empty string, which matches no device.
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

// N of /dev/pts/N, or -1.
long ptyIndex(const std::string &device)
{
    const std::string prefix = "/dev/pts/";
    if (device.compare(0, prefix.size(), prefix) != 0 || device.size() == prefix.size())
        return -1;
    const std::string digits = device.substr(prefix.size());
    // Nine digits at most keep stol within a long; e.g. /dev/pts/7 gives 7, while /dev/pts/ or
    // /dev/pts/x gives -1.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stol(digits);
}

// The "tty-index:" of a pseudo-terminal master's descriptor, or -1.
long masterIndex(const std::string &fdinfo)
{
    std::ifstream info(fdinfo);
    std::string key;
    while (info >> key) {
        if (key == "tty-index:") {
            long index = -1;
            info >> index;
            return index;
        }
        // Skips the rest of a line that is not the key, up to 4096 characters.
        info.ignore(1 << 12, '\n');
    }
    return -1;
}

} // namespace

std::string notePath(const std::string &link) { return link + ".lock"; }

bool readNote(const std::string &link, Note &note)
{
    std::ifstream file(notePath(link));
    std::string line;
    if (!std::getline(file, line) || line.size() > PATH_MAX + 32)
        return false;
    std::istringstream fields(line);
    Note read;
    if (!(fields >> read.pid >> read.device) || read.pid <= 0)
        return false;
    note = read;
    return true;
}

bool writeNote(const std::string &link, const Note &note)
{
    const std::string path = notePath(link);
    // Written beside the note and renamed over it, so that a reader finds the old note or the
    // whole new one; on any failure the partial file is removed.
    const std::string partial = path + ".new";
    std::FILE *file = std::fopen(partial.c_str(), "w");
    if (!file)
        return false;
    const bool written = std::fprintf(file, "%ld %s\n", note.pid, note.device.c_str()) > 0;
    if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), path.c_str()) != 0) {
        unlink(partial.c_str());
        return false;
    }
    return true;
}

bool holdsTerminal(long pid, const std::string &device)
{
    const std::string process = "/proc/" + std::to_string(pid);
    DIR *fds = opendir((process + "/fd").c_str());
    if (!fds)
        return false; // gone, or not ours to look into
    const long index = ptyIndex(device);
    bool mastersTold = false, holdsDevice = false, holdsMaster = false;
    while (const dirent *entry = readdir(fds)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string target = linkTarget(process + "/fd/" + entry->d_name);
        if (target == device)
            holdsDevice = true;
        if (target != "/dev/ptmx" && target != "/dev/pts/ptmx")
            continue;
        const long told = masterIndex(process + "/fdinfo/" + entry->d_name);
        mastersTold = mastersTold || told >= 0;
        if (told >= 0 && told == index) {
            holdsMaster = true;
            break;
        }
    }
    closedir(fds);
    if (index < 0)
        return holdsDevice; // not a pseudo-terminal: no far side to look for
    // A master that tells its index counts only when it matches; holding the device itself counts
    // only when no master told one. E.g. for /dev/pts/3, a master telling 3 gives true, and one
    // telling 5 gives false.
    return holdsMaster || (!mastersTold && holdsDevice);
}

Claim claimOf(const std::string &link)
{
    Note note;
    if (!readNote(link, note) || linkTarget(link) != note.device)
        return Claim::None; // no note, or the link was pointed elsewhere since
    return holdsTerminal(note.pid, note.device) ? Claim::Held : Claim::Orphaned;
}

} // namespace portowner
