#pragma once
// Removing what an installation holds, and nothing beside it. A path is
// resolved to its real path and removed only when its folder lies inside
// the installation's real path, and then only through folders opened one
// by one along that real path without following any link: a link in the
// tree that leads out, or a folder swapped for one while the removal runs,
// never takes the removal outside. A link is removed as a link.

#include <string>

namespace akeldun {

class InstalledTree {
public:
    enum Outcome {
        GONE,    // removed, or not there
        KEPT,    // a folder that still holds something
        REFUSED, // not removed; `error` says why
    };

    InstalledTree() = default;
    ~InstalledTree();
    InstalledTree(const InstalledTree &) = delete;
    InstalledTree &operator=(const InstalledTree &) = delete;

    // `root` is the installation's real path.
    bool open(const std::string &root, std::string &error);

    // A file or a link; a folder is refused.
    Outcome removeFile(const std::string &path, std::string &error);
    // A folder, when it is empty.
    Outcome removeFolder(const std::string &path, std::string &error);

private:
    enum class Parent { OPEN, MISSING, REFUSED };
    // Opens the folder that holds `path`, `name` its last part.
    Parent openParent(const std::string &path, int &fd, std::string &name, std::string &error) const;

    int fd_ = -1;
    std::string root_;
};

} // namespace akeldun
