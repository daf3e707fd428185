/*
 * Removes an installation's files and empty folders without reaching outside its real root. `open`
 * must succeed first: it keeps a descriptor on the root folder. `openParent` resolves a path's
 * folder with realpath, checks that it lies within the root, then reopens it from a copy of that
 * descriptor one part at a time. `removeFile` and `removeFolder` then act on the last name
 * relative to the folder's descriptor, and anything already absent counts as GONE.
 */
#include "akeldun/InstalledTree.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace akeldun {

namespace {

// O_NOFOLLOW makes each step of the walk fail on a symbolic link rather than enter it, and
// O_DIRECTORY makes it fail on anything but a folder.
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// True when path is root itself or lies below it at a slash: root "/opt/map" holds "/opt/map/bin"
// but not "/opt/mapx".
bool isWithin(const std::string &path, const std::string &root)
{
    if (root == "/")
        return true;
    return path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

} // namespace

InstalledTree::~InstalledTree()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool InstalledTree::open(const std::string &root, std::string &error)
{
    fd_ = ::open(root.c_str(), FOLDER_FLAGS);
    if (fd_ < 0) {
        error = "cannot open " + root + ": " + std::strerror(errno);
        return false;
    }
    root_ = root;
    return true;
}

InstalledTree::Parent InstalledTree::openParent(const std::string &path, int &fd, std::string &name,
                                                std::string &error) const
{
    const std::size_t slash = path.rfind('/');
    name = path.substr(slash + 1);
    // For "/opt/map/bin/tool" the folder is "/opt/map/bin" and the name "tool"; for "/tool" the
    // folder is "/".
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    char resolved[PATH_MAX];
    if (!::realpath(folder.c_str(), resolved)) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Parent::MISSING;
        error = "cannot remove " + path + ": " + std::strerror(errno);
        return Parent::REFUSED;
    }
    const std::string real = resolved;
    if (name.empty() || !isWithin(real, root_)) {
        error = path + " is not removed: it lies in " + real + ", outside the installation " + root_;
        return Parent::REFUSED;
    }
    // Down the real path from the installation's own folder, no link taken.
    fd = ::dup(fd_);
    // Starts just past the root in the real path, so root "/opt/map" with real "/opt/map/bin/sub"
    // opens "bin", then "sub". When real is the root itself the loop does not run and fd stays the
    // root's copy. errno is kept across close so the failing openat's reason survives.
    for (std::size_t at = root_ == "/" ? 1 : root_.size() + 1; fd >= 0 && at < real.size();) {
        const std::size_t end = std::min(real.find('/', at), real.size());
        const int next = ::openat(fd, real.substr(at, end - at).c_str(), FOLDER_FLAGS);
        const int failure = errno;
        ::close(fd);
        fd = next;
        errno = failure;
        at = end + 1;
    }
    if (fd >= 0)
        return Parent::OPEN;
    // A part that vanished leaves nothing to remove; any other failure, such as a part that became
    // a link, refuses.
    if (errno == ENOENT)
        return Parent::MISSING;
    error = "cannot remove " + path + ": " + real + " changed while it was removed (" + std::strerror(errno) + ")";
    return Parent::REFUSED;
}

InstalledTree::Outcome InstalledTree::removeFile(const std::string &path, std::string &error)
{
    int fd = -1;
    std::string name;
    const Parent parent = openParent(path, fd, name, error);
    if (parent != Parent::OPEN)
        return parent == Parent::MISSING ? GONE : REFUSED;
    Outcome outcome = GONE;
    struct stat status = {};
    // The entry itself is examined, not what a link points to, so a link to a folder is unlinked
    // rather than refused.
    if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            error = "cannot remove " + path + ": " + std::strerror(errno);
            outcome = REFUSED;
        }
    } else if (S_ISDIR(status.st_mode)) {
        // A folder named as a file is not ours to empty.
        error = path + " is a folder, not removed";
        outcome = REFUSED;
    } else if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
        error = "cannot remove " + path + ": " + std::strerror(errno);
        outcome = REFUSED;
    }
    ::close(fd);
    return outcome;
}

InstalledTree::Outcome InstalledTree::removeFolder(const std::string &path, std::string &error)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) {
        if (errno == ENOENT || errno == ENOTDIR)
            return GONE;
        error = "cannot remove the folder " + path + ": " + std::strerror(errno);
        return REFUSED;
    }
    Outcome outcome = GONE;
    int result = 0;
    int fd = -1;
    std::string name;
    // The root's folder lies outside the root, so openParent would refuse it; the root is removed
    // by its own path instead.
    if (resolved == root_) {
        // The installation's own folder, which the install made.
        result = ::rmdir(root_.c_str());
    } else {
        const Parent parent = openParent(path, fd, name, error);
        if (parent != Parent::OPEN)
            return parent == Parent::MISSING ? GONE : REFUSED;
        result = ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
    // A folder that still holds entries fails with ENOTEMPTY or EEXIST, depending on the system;
    // both leave it KEPT.
    if (result != 0 && (errno == ENOTEMPTY || errno == EEXIST))
        outcome = KEPT;
    else if (result != 0 && errno != ENOENT) {
        error = "cannot remove the folder " + path + ": " + std::strerror(errno);
        outcome = REFUSED;
    }
    if (fd >= 0)
        ::close(fd);
    return outcome;
}

} // namespace akeldun
