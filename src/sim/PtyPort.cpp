/*
 * Gives the simulated aircraft a pseudo-terminal and publishes it as a symlink in a ports folder,
 * with an owner note beside it kept through the portowner helpers. open creates and configures the
 * terminal, prunes links whose owners no longer hold them, and refuses a name held by a running
 * process or taken by a non-link file; it then writes the note before the link. close removes the
 * link and note only while they still name this device and process. Writes go through the
 * non-blocking master side, either a whole frame or piece by piece, and reads never block.
 */
#include "PtyPort.h"

#include "wire/PortOwner.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// Works like mkdir -p, creating each prefix in turn: for "a/b/c" it makes "a", "a/b", then
// "a/b/c". An existing folder (EEXIST) is accepted; any other failure stops with false.
bool makeFolders(const std::string &path)
{
    std::string partial;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        partial = path.substr(0, slash);
        // A leading slash yields an empty first prefix, which is skipped.
        if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

std::string linkTarget(const std::string &path)
{
    char target[PATH_MAX];
    // readlink does not terminate the text, so n bounds the copy. An empty result (not a link,
    // unreadable) never matches a recorded device path.
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

} // namespace

int removeStaleLinks(const std::string &portsFolder)
{
    DIR *dir = opendir(portsFolder.c_str());
    if (!dir)
        return 0;
    // The note suffix is what notePath appends to an empty link path; stripping it from a note's
    // file name gives the link's name.
    const std::string suffix = portowner::notePath("");
    int removed = 0;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // A name no longer than the suffix has no link part and is skipped.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string link = portsFolder + "/" + name.substr(0, name.size() - suffix.size());
        portowner::Note note;
        // Unreadable notes, and links whose claim is still held, are left untouched.
        if (!portowner::readNote(link, note) || portowner::claimOf(link) == portowner::Claim::Held)
            continue;
        // The link goes only while it still names the noted terminal: one
        // pointed elsewhere since is someone's own.
        if (linkTarget(link) == note.device && unlink(link.c_str()) == 0)
            ++removed;
        // Reached only when the claim is not held, so the note goes even when the link was kept.
        unlink(portowner::notePath(link).c_str());
    }
    closedir(dir);
    return removed;
}

PtyPort::~PtyPort() { close(); }

std::string PtyPort::notePath() const { return link_.empty() ? std::string() : portowner::notePath(link_); }

bool PtyPort::open(const std::string &portsFolder, const std::string &portName)
{
    // Reopening first releases any terminal and link this object already holds.
    close();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave side cannot be opened until grantpt and unlockpt succeed.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error_ = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        close();
        return false;
    }
    char name[PATH_MAX];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        error_ = "cannot name the pseudo-terminal";
        close();
        return false;
    }
    device_ = name;
    // Raw from the start: no echo of our own frames back to us, no line
    // editing of binary data before the station has opened its side.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error_ = "cannot open " + device_;
        close();
        return false;
    }
    termios raw {};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    // The master is non-blocking: read returns at once when nothing waits, and write fails with
    // EAGAIN when the terminal is full.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    if (!makeFolders(portsFolder)) {
        error_ = "cannot make " + portsFolder;
        close();
        return false;
    }
    removeStaleLinks(portsFolder);
    const std::string link = portsFolder + "/" + portName;
    struct stat st {};
    // A missing name or any symlink proceeds; a regular file or folder under that name is refused.
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error_ = link + " exists and is not a link; leaving it alone";
        close();
        return false;
    }
    portowner::Note other;
    if (portowner::claimOf(link) == portowner::Claim::Held && portowner::readNote(link, other)) {
        error_ = link + " belongs to process " + std::to_string(other.pid) + ", which is running";
        close();
        return false;
    }
    // The note first: the station never finds this link without it.
    if (!portowner::writeNote(link, {long(getpid()), device_})) {
        error_ = "cannot write " + portowner::notePath(link) + ": " + std::strerror(errno);
        close();
        return false;
    }
    // symlink fails on an existing name, so a link left here (unowned or stale) is removed first.
    unlink(link.c_str());
    if (symlink(device_.c_str(), link.c_str()) != 0) {
        error_ = "cannot link " + link + ": " + std::strerror(errno);
        // Without the link the note would be orphaned, so it is removed too.
        unlink(portowner::notePath(link).c_str());
        close();
        return false;
    }
    // link_ is set only on success, so close never removes a link this call did not make.
    link_ = link;
    return true;
}

void PtyPort::close()
{
    if (!link_.empty()) {
        // Remove the link and its note only while they are still ours.
        if (linkTarget(link_) == device_)
            unlink(link_.c_str());
        portowner::Note note;
        if (portowner::readNote(link_, note) && note.pid == long(getpid()))
            unlink(portowner::notePath(link_).c_str());
        link_.clear();
    }
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    // Both descriptors end at -1, so a second close does nothing.
    slave_ = master_ = -1;
}

bool PtyPort::hasRoomFor(std::size_t count) const
{
    int queued = 0;
    // FIONREAD on the slave counts bytes still unread. With 3950 queued, a 60-byte frame gives
    // 4010 > 4000, so false; if the ioctl fails, room is assumed.
    return master_ >= 0 && !(ioctl(slave_, FIONREAD, &queued) == 0 && queued + static_cast<int>(count) > 4000);
}

bool PtyPort::writeFrame(const std::uint8_t *bytes, std::size_t count)
{
    // Room check first so that a frame is never cut in half.
    return hasRoomFor(count) && writeAll(bytes, count);
}

bool PtyPort::writeAll(const std::uint8_t *bytes, std::size_t count)
{
    if (master_ < 0)
        return false;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(master_, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN before anything went out fails at once; after part of the buffer is written
            // it sleeps 200 µs and retries, so the bytes are not left cut short.
            if (errno == EAGAIN && done > 0) {
                usleep(200);
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

long PtyPort::read(std::uint8_t *out, std::size_t count)
{
    const ssize_t n = ::read(master_, out, count);
    if (n < 0)
        return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    return n;
}

} // namespace sim
