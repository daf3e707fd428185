#include "akeldun/StationLink.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace akeldun {

namespace {

constexpr const char *LINK_NAME = "Asia Map";

// The folders corvane-station may have worked in for this user.
std::vector<std::string> stationFolders()
{
    std::vector<std::string> folders;
    auto add = [&](const char *base, const char *below) {
        if (base && base[0] == '/')
            folders.push_back(std::string(base) + below);
    };
    add(std::getenv("XDG_DATA_HOME"), "/corvane");
    add(std::getenv("HOME"), "/.local/share/corvane");
    // sudo gives root's home; the station ran in the user's.
    const char *user = std::getenv("SUDO_USER");
    if (::geteuid() == 0 && user && *user)
        if (const passwd *entry = ::getpwnam(user))
            add(entry->pw_dir, "/.local/share/corvane");
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

} // namespace

std::string stationMapOf(const std::string &prefix)
{
    return (prefix == "/" ? std::string() : prefix) + "/share/corvane/Asia Map";
}

void removeStationLinks(const std::string &prefix, std::vector<std::string> &errors)
{
    const std::string map = stationMapOf(prefix);
    struct stat status = {};
    if (::lstat(map.c_str(), &status) == 0 || errno != ENOENT)
        return;
    for (const std::string &folder : stationFolders()) {
        // The folder as the station's starter entered it; the link is read
        // and removed through it, so that both are the same entry.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char target[PATH_MAX];
        const ssize_t size = ::readlinkat(fd, LINK_NAME, target, sizeof target);
        if (size > 0 && std::size_t(size) < sizeof target && std::string(target, std::size_t(size)) == map &&
            ::unlinkat(fd, LINK_NAME, 0) != 0 && errno != ENOENT)
            errors.push_back("cannot remove the link " + folder + "/" + LINK_NAME + ": " + std::strerror(errno));
        ::close(fd);
    }
}

} // namespace akeldun
