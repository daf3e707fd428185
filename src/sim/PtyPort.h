#pragma once
// The aircraft's end of the radio: a pseudo-terminal whose terminal side the
// station opens as COMn through a link in its ports folder. Beside the link
// lies its owner note (wire/PortOwner.h), so that a link this process can no
// longer remove (it was killed) is never opened for the next owner of the
// terminal's number.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

class PtyPort {
public:
    PtyPort() = default;
    ~PtyPort();
    PtyPort(const PtyPort &) = delete;
    PtyPort &operator=(const PtyPort &) = delete;

    // Creates the pseudo-terminal and points <portsFolder>/<portName> at it.
    // Links left in that folder by aircraft that have gone are removed
    // first; a link another running aircraft holds is left to it. False
    // with error() set when it cannot.
    bool open(const std::string &portsFolder, const std::string &portName);
    void close();

    // Writes a whole frame or nothing: with nobody reading, the terminal's
    // buffer fills and frames are dropped as a radio would lose them.
    bool writeFrame(const std::uint8_t *bytes, std::size_t count);
    // Whether the terminal holds room for `count` more bytes.
    bool hasRoomFor(std::size_t count) const;
    // Writes all of `count` bytes, waiting briefly while the terminal is full.
    bool writeAll(const std::uint8_t *bytes, std::size_t count);
    // Reads what the station sent, never blocking; -1 on failure.
    long read(std::uint8_t *out, std::size_t count);

    int masterFd() const { return master_; }
    const std::string &devicePath() const { return device_; }
    const std::string &linkPath() const { return link_; }
    std::string notePath() const;
    const std::string &error() const { return error_; }

private:
    int master_ = -1;
    int slave_ = -1; // held open so the terminal outlives the station's closes
    std::string device_;
    std::string link_;
    std::string error_;
};

// Removes, in `portsFolder`, every link whose owner note names a process
// that holds its terminal no more, with the note. Returns how many.
int removeStaleLinks(const std::string &portsFolder);

} // namespace sim
