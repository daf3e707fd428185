// corvane-uninstall -fMANIFEST: removes one part of an installation, the
// command an installer registers for Akeldun to run. The manifest's files
// go first; once every one is gone, the part's registry key (while it still
// names this manifest: a later installation elsewhere keeps its own), the
// manifest itself, the folders the install made, those that are empty, and
// the station's link to the installed map once that map is gone. Nothing
// outside the installation the manifest lies in is touched, whatever its
// lines or the links in the tree point at. Whatever does not go is told on
// stderr and the status is 1; until the files and the key are gone the
// manifest stays, so that the command can be run again.

#include "akeldun/InstalledTree.h"
#include "akeldun/Manifest.h"
#include "akeldun/StationLink.h"
#include "akeldun/UninstallString.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

bool failed = false;

void report(const std::string &what)
{
    std::fprintf(stderr, "corvane-uninstall: %s\n", what.c_str());
    failed = true;
}

bool sameFile(const std::string &a, const std::string &b)
{
    struct stat x = {}, y = {};
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

void removeFile(akeldun::InstalledTree &tree, const std::string &path)
{
    std::string error;
    if (tree.removeFile(path, error) == akeldun::InstalledTree::REFUSED)
        report(error);
}

void removeKey(const akeldun::Manifest &manifest, const std::string &manifestPath)
{
    if (manifest.key.empty())
        return;
    platform::Registry registry;
    std::string error;
    if (!registry.load(error)) {
        report(error);
        return;
    }
    const platform::Registry::Value value = registry.get(manifest.key, "UninstallString");
    const auto command =
        value.type == platform::Registry::TEXT ? akeldun::splitUninstallString(value.text) : std::nullopt;
    if (!command || !sameFile(command->file, manifestPath))
        return;
    registry.removeKey(manifest.key);
    if (!registry.save(error))
        report("cannot write " + registry.path() + ": " + error);
}

// Deepest first, so that a folder's own folders go before it; one that
// still holds anything stays, quietly.
void removeEmptyFolders(akeldun::InstalledTree &tree, std::vector<std::string> folders)
{
    std::sort(folders.begin(), folders.end(), [](const std::string &a, const std::string &b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    std::string error;
    for (const std::string &folder : folders)
        if (tree.removeFolder(folder, error) == akeldun::InstalledTree::REFUSED)
            report(error);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || std::strncmp(argv[1], "-f", 2) != 0 || argv[1][2] == '\0') {
        std::fprintf(stderr, "usage: corvane-uninstall -fMANIFEST\n");
        return 2;
    }
    const std::string manifestPath = argv[1] + 2;
    akeldun::Manifest manifest;
    std::string error;
    std::string prefix, realManifest;
    akeldun::InstalledTree tree;
    if (!akeldun::readManifest(manifestPath, manifest, error) ||
        !akeldun::locateInstallation(manifestPath, manifest, prefix, realManifest, error) ||
        !tree.open(prefix, error)) {
        report(error);
        return 1;
    }
    for (const std::string &file : manifest.files)
        removeFile(tree, file);
    if (failed)
        return 1;
    removeKey(manifest, manifestPath);
    if (failed)
        return 1;
    removeFile(tree, realManifest);
    removeEmptyFolders(tree, manifest.folders);
    std::vector<std::string> errors;
    akeldun::removeStationLinks(prefix, errors);
    for (const std::string &e : errors)
        report(e);
    return failed ? 1 : 0;
}
