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

} // namespace akeldun
