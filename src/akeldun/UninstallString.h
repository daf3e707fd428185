#pragma once
// An uninstall string as an installer registers it: the uninstaller
// program, then an option whose letter is followed by the file the
// uninstaller works from.
//
//   "/usr/local/lib/corvane/corvane-uninstall" -f"/usr/local/lib/corvane/map.manifest"
//   /opt/map/uninstall -f/opt/map/files.txt
//
// The option is the first "-" that begins a word: one after a blank, or
// after the closing quote of a quoted program. Linux install paths are full
// of "-" (corvane-0.1, x86_64-linux-gnu); cutting at the first "-" anywhere
// would start whatever file the cut-off path names. A quoted program may
// hold any character but the quote, blanks and " -" included.

#include <optional>
#include <string>

namespace akeldun {

struct UninstallCommand {
    // Without its quotes. Trailing blanks go, as the string's own
    // platform drops them from program paths.
    std::string program;
    // What follows the option letter, without a pair of enclosing quotes.
    std::string file;
};

// Nothing when the string names no program or holds no option with its
// letter; such a string is not run.
std::optional<UninstallCommand> splitUninstallString(const std::string &text);

} // namespace akeldun
