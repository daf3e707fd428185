#pragma once
// Which format library serves a file, told from its first bytes.

#include <cstddef>
#include <cstdint>

// The library file name for the first IFF_IDENTIFY_BYTES bytes of a file,
// or null when no library knows them.
const char *formatLibraryFor(const std::uint8_t *head);
