/*
 * Parses a manifest into a Manifest and then locates the installation it belongs to. readManifest
 * refuses the whole file at the first bad line and leaves the Manifest empty on any failure. A
 * file must be regular and bounded in size and must start with the header line. It then holds at
 * most one named key and exactly one prefix, which comes before any file or folder line; each path
 * must be plain, absolute and under the prefix. locateInstallation takes the parsed manifest and
 * finds the installation from the manifest's own real location. It then requires the prefix line
 * to resolve to that same folder.
 */
#include "akeldun/Manifest.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

namespace akeldun {

namespace {

constexpr const char *HEADER = "# Corvane manifest 1";
// Far above any real installation; a file beyond it is not a manifest.
constexpr off_t MAX_BYTES = 64 << 20;
constexpr std::size_t MAX_PATH_BYTES = 4096;

// Example: "/usr//lib" has an empty part, "/usr/./lib" a "." part, and "/usr/lib/" is refused
// before the loop; "/" alone is accepted. The loop runs to at == size so that the last part, which
// ends at the string's end, is checked too.
bool isPlainAbsolute(const std::string &path)
{
    if (path.empty() || path[0] != '/' || path.size() > MAX_PATH_BYTES)
        return false;
    if (path == "/")
        return true;
    if (path.back() == '/')
        return false;
    // Each part between slashes: not empty, not "." and not "..".
    for (std::size_t at = 1; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..")
            return false;
        at = end + 1;
    }
    return true;
}

// Strictly below the prefix, never equal to it; prefix "/" holds every path but "/" itself.
bool isInside(const std::string &path, const std::string &prefix)
{
    if (prefix == "/")
        return path.size() > 1;
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/';
}

// The real path of `path`, or false with errno set.
bool realPath(const std::string &path, std::string &real)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return false;
    real = resolved;
    return true;
}

} // namespace

bool readManifest(const std::string &path, Manifest &manifest, std::string &error)
{
    // Reset first, so a failure never leaves part of an earlier or half-read manifest.
    manifest = {};
    // Only a regular file: a pipe or a device is never waited on.
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // An empty file is refused along with oversized and non-regular ones.
    if (!S_ISREG(status.st_mode) || status.st_size <= 0 || status.st_size > MAX_BYTES) {
        error = path + ": not a Corvane manifest";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    std::size_t number = 0;
    auto refuse = [&](const std::string &why) {
        error = path + " line " + std::to_string(number) + ": " + why;
        manifest = {};
        return false;
    };
    bool havePrefix = false;
    // number counts every line, blank ones included, so that error messages name the file's own
    // line.
    while (std::getline(in, line)) {
        if (++number == 1) {
            if (line != HEADER)
                return refuse("not a Corvane manifest");
            continue;
        }
        if (line.empty())
            continue;
        // kind is the text before the first space; a line with no space has an empty rest, which
        // the checks below refuse.
        const std::size_t blank = line.find(' ');
        const std::string kind = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (kind == "key") {
            if (!manifest.key.empty() || rest.empty())
                return refuse("one key, named");
            manifest.key = rest;
            continue;
        }
        if (kind != "prefix" && kind != "file" && kind != "folder")
            return refuse("a line is prefix, key, file or folder");
        if (!isPlainAbsolute(rest))
            return refuse("not a plain absolute path: " + rest);
        if (kind == "prefix") {
            if (havePrefix)
                return refuse("a second prefix");
            manifest.prefix = rest;
            havePrefix = true;
            continue;
        }
        if (!havePrefix)
            return refuse("a path before the prefix");
        const bool folder = kind == "folder";
        // A folder line may name the prefix itself; a file line must lie strictly below it.
        if (!isInside(rest, manifest.prefix) && !(folder && rest == manifest.prefix))
            return refuse("outside " + manifest.prefix + ": " + rest);
        (folder ? manifest.folders : manifest.files).push_back(rest);
    }
    // Reaching the end sets only eof and fail, so bad() is what tells a read error apart from a
    // finished file.
    if (in.bad()) {
        error = "cannot read " + path;
        manifest = {};
        return false;
    }
    // A file holding only the header ends here, reported at its last line.
    if (!havePrefix)
        return refuse("no prefix");
    return true;
}

bool locateInstallation(const std::string &path, const Manifest &manifest, std::string &prefix,
                        std::string &realManifest, std::string &error)
{
    if (!realPath(path, realManifest)) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // <prefix>/lib/corvane/<name> or <prefix>/share/corvane/<name>
    const std::string folder = realManifest.substr(0, realManifest.rfind('/'));
    bool placed = false;
    // For "/usr/local/lib/corvane/map.manifest" the folder "/usr/local/lib/corvane" ends in
    // "/lib/corvane", giving prefix "/usr/local"; the leading slash keeps
    // "/usr/local/xlib/corvane" from matching.
    for (const std::string place : {"/lib/corvane", "/share/corvane"})
        if (folder.size() >= place.size() && folder.compare(folder.size() - place.size(), place.size(), place) == 0) {
            prefix = folder.substr(0, folder.size() - place.size());
            placed = true;
        }
    if (!placed) {
        error = path + " is not in an installation's lib/corvane or share/corvane folder";
        return false;
    }
    // A manifest in "/lib/corvane" leaves an empty prefix, which stands for the root folder.
    if (prefix.empty())
        prefix = "/";
    std::string declared;
    // Both sides are real paths, so a prefix line naming a link to the installation folder still
    // matches.
    if (!realPath(manifest.prefix, declared) || declared != prefix) {
        error = path + ": its prefix " + manifest.prefix + " is not the folder it is installed in, " + prefix;
        return false;
    }
    return true;
}

} // namespace akeldun
