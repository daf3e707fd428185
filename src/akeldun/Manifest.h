#pragma once
// What one part of an installation put on disk, written by the install and
// read by the uninstall helper:
//
//   # Corvane manifest 1
//   prefix /usr/local
//   key SOFTWARE\Microsoft\Windows\CurrentVersion\UnInstall\Orvalis Terrova 5.0
//   file /usr/local/bin/akeldun
//   folder /usr/local/lib/corvane
//
// `file` lines are what the part copied; `folder` lines the folders the
// install made for it, which go only once empty. The `key` line, when
// present, is the registry key that names this manifest's uninstall
// command. Every path is absolute, plain (no "." or ".." part, no doubled
// or trailing "/") and inside the prefix.
//
// The manifest's word on its prefix is not what confines the uninstall: the
// installation is the folder that holds the manifest's lib/corvane or
// share/corvane, and the prefix line must name that folder.

#include <string>
#include <vector>

namespace akeldun {

struct Manifest {
    std::string prefix;
    std::string key;
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

// The whole manifest, or false with `error` naming the file and the line
// when it is not a manifest or one of its paths is not safe to remove.
bool readManifest(const std::string &path, Manifest &manifest, std::string &error);

// Where the manifest at `path` is installed: the real paths of the
// installation's folder (`prefix`) and of the manifest itself. False with
// `error` when the manifest does not lie in an installation's lib/corvane
// or share/corvane, or when its prefix line names another folder.
bool locateInstallation(const std::string &path, const Manifest &manifest, std::string &prefix,
                        std::string &realManifest, std::string &error);

} // namespace akeldun
