#pragma once
// Command.log: one UTF-16LE line per submitted command, the vehicle's date
// and time and the command bytes in hexadecimal:
//   13-06-21 12:30:05,D2,01<CR><LF>
// The byte-order mark starts a file that is empty when a line is appended.

#include <QString>

#include <array>
#include <cstdint>

namespace commandlog {

constexpr const char *FILE_NAME = "Command.log";

// The line for a command, CR LF included: 3 x count + 19 characters.
QString formatLine(const std::array<std::int32_t, 6> &vehicleClock, const std::int32_t *bytes, int count);

// Appends the line; false with errno set when the log could not be written
// (the command goes ahead all the same). A link in the log's place is not
// written through (ELOOP), nor is a pipe without a reader waited on.
bool append(const QString &line, const char *path = FILE_NAME);

} // namespace commandlog
