#pragma once
// The owner note of a port link. A program that links a port name to a
// terminal of its own (the simulated aircraft's pseudo-terminal) writes
// "<link>.lock" beside the link first: its process number and the terminal,
// "PID DEVICE" on one line. The link is that program's only while the
// process still holds the terminal's far side: once it has gone, however it
// went, the terminal's number may be given to someone else's terminal, and
// the link must not be opened.

#include <string>

namespace portowner {

std::string notePath(const std::string &link);

struct Note {
    long pid = 0;
    std::string device;
};
// False when there is no note or it cannot be read as one.
bool readNote(const std::string &link, Note &note);
// Writes the note whole or not at all.
bool writeNote(const std::string &link, const Note &note);

enum class Claim {
    None,     // no note for what the link names: an ordinary link
    Held,     // its program holds the terminal
    Orphaned, // its program has gone, or holds the terminal no more
};
Claim claimOf(const std::string &link);

// Whether process `pid` holds the far (master) side of pseudo-terminal
// `device`, /dev/pts/N; where the system does not tell which terminal a
// master is, whether it holds `device` itself.
bool holdsTerminal(long pid, const std::string &device);

} // namespace portowner
