#pragma once
// One line of a flight log: the tag "#DATAn" then ",%d" for every byte of
// a frame body, the first being the body's length N.

#include "wire/Frame.h"

#include <cstddef>

namespace flightlog {

// The longest line a replay takes, its line feed included; longer lines
// are skipped whole.
constexpr std::size_t MAX_LINE = 511;
// Room for the longest line the recorder writes: the tag, 128 values of up
// to ",255", CR LF.
constexpr std::size_t MAX_WRITTEN = 8 + 4 * wire::MAX_LENGTH + 2;

// Writes the line of `body` (its first body[0] bytes, at most 128) with
// `tag` into `out`; returns its length.
std::size_t formatLine(const char *tag, const wire::FrameBody &body, char (&out)[MAX_WRITTEN]);

// Reads a line (without its line feed; a carriage return may end it) into
// `body`. False for anything but "#DATA", a tag digit, a comma and exactly
// N plain decimal values 0..255 where N, the first of them, is 2..128.
bool parseLine(const char *line, std::size_t count, wire::FrameBody &body);

} // namespace flightlog
