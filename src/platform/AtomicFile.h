#pragma once
// Replacing a file so that a crash or a full disk never leaves it damaged:
// the new content goes to a file beside it, is forced to disk, and only
// then takes the old file's name.

#include <cstddef>
#include <string>

namespace platform {

// False with `error` saying why; the old file is then as it was.
bool writeFileAtomically(const std::string &path, const void *data, std::size_t size, std::string &error);

} // namespace platform
