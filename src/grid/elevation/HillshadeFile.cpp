/*
 * Reads and writes the shade file kept beside a grid: an 8-byte header of two 32-bit words in host
 * byte order (width, height), then one 16-bit shade a cell. Readers go through openUsable, which
 * accepts a file only if its size is exactly 8 + 2·width·height and its header matches the
 * caller's grid. HillshadeWriter first sizes the file in full, then lets set() write cells in any
 * order, and writes the header only in finish(). A file left unfinished keeps a header of zeros,
 * which no grid of nonzero size matches.
 */
#include "HillshadeFile.h"

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Width 3 and height 2 give 8 + 12 = 20 bytes; the sizes are multiplied in 64 bits.
std::int64_t hillshadeBytes(int width, int height) { return 8 + 2 * std::int64_t(width) * std::int64_t(height); }

// Opens the file when it is a regular file of exactly the size a grid of
// `width` x `height` needs and its header says that size.
bool openUsable(platform::RegularFile &file, const std::string &path, int width, int height)
{
    std::string error;
    const std::int64_t bytes = hillshadeBytes(width, height);
    std::int32_t size[2] = {};
    // The header words are read raw, so they compare correctly only on a machine of the byte order
    // that wrote them.
    return file.open(path, bytes, error) && file.size() == bytes &&
           ::pread(file.descriptor(), size, sizeof size, 0) == ssize_t(sizeof size) && size[0] == width &&
           size[1] == height;
}

} // namespace

std::string hillshadePathFor(const std::string &gridPath)
{
    const std::size_t dot = gridPath.find_last_of('.');
    const std::size_t slash = gridPath.find_last_of('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    // "/a/b.c/grid" has no extension after its last slash and becomes "/a/b.c/grid.mih".
    return (hasExtension ? gridPath.substr(0, dot) : gridPath) + ".mih";
}

bool hillshadeUsable(const std::string &path, int width, int height)
{
    platform::RegularFile file;
    return openUsable(file, path, width, height);
}

bool loadHillshade(const std::string &path, int width, int height, std::vector<std::int16_t> &shades)
{
    shades.clear();
    platform::RegularFile file;
    if (!openUsable(file, path, width, height))
        return false;
    const std::size_t cells = std::size_t(width) * std::size_t(height);
    shades.resize(cells);
    const ssize_t want = ssize_t(cells * sizeof(std::int16_t));
    // Every cell is read in one call from just after the header; a short read empties `shades`
    // rather than leaving it partly filled.
    const bool ok = ::pread(file.descriptor(), shades.data(), std::size_t(want), 8) == want;
    if (!ok)
        shades.clear();
    return ok;
}

bool HillshadeWriter::open(const std::string &path, int width, int height)
{
    // Any file already open is finished first, so its header goes in before the descriptor is
    // reused.
    finish();
    // O_TRUNC discards any earlier shades, so no stale cell survives into the new file.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const off_t size = off_t(hillshadeBytes(width, height));
    // Setting the full size up front means cells never set read back as zero, and the file has the
    // length openUsable demands.
    if (fd_ < 0 || ::ftruncate(fd_, size) != 0) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

bool HillshadeWriter::set(int column, int row, std::int32_t shade)
{
    // Shades are clamped rather than wrapped, so 40000 is stored as 32767.
    const auto v = std::int16_t(std::clamp<std::int32_t>(shade, -32768, 32767));
    // Cells lie row by row after the header: column 2 of row 1 in a grid 3 wide sits at 8 + 2·(2 +
    // 3) = 18.
    const off_t at = off_t(8 + 2 * (std::uint64_t(column) + std::uint64_t(row) * std::uint64_t(width_)));
    return fd_ >= 0 && ::pwrite(fd_, &v, sizeof v, at) == ssize_t(sizeof v);
}

bool HillshadeWriter::finish()
{
    if (fd_ < 0)
        return true;
    // The header is written last, so a file becomes usable only once finish() has run.
    const std::int32_t size[2] = {width_, height_};
    const bool ok = ::pwrite(fd_, size, sizeof size, 0) == ssize_t(sizeof size);
    ::close(fd_);
    fd_ = -1;
    return ok;
}
