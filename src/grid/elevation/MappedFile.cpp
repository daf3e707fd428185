/*
 * Maps a whole regular file read-only for sources that read their values straight from memory.
 * MappedFile::open releases any earlier mapping, opens the file within the caller's byte limit,
 * refuses an empty file and keeps the pointer and size until close(). MappedShortSource::map maps
 * the source's own path and rechecks the size against bytesNeeded().
 */
#include "ElevationSource.h"

#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>

bool MappedFile::open(const std::string &path, std::int64_t limit, std::string &error)
{
    close();
    platform::RegularFile file;
    if (!file.open(path, limit, error))
        return false;
    // mmap cannot map zero bytes, so an empty file is refused here with its own message.
    if (file.size() <= 0) {
        error = path + " holds no data";
        return false;
    }
    void *p = mmap(nullptr, std::size_t(file.size()), PROT_READ, MAP_PRIVATE, file.descriptor(), 0);
    if (p == MAP_FAILED) {
        error = "cannot map " + path + ": " + std::strerror(errno);
        return false;
    }
    data_ = static_cast<const std::uint8_t *>(p);
    size_ = std::size_t(file.size());
    return true;
}

void MappedFile::close()
{
    if (data_)
        munmap(const_cast<std::uint8_t *>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

bool MappedShortSource::map(std::string &error)
{
    if (!file_.open(path_, fileLimit(), error))
        return false;
    // The file may have shrunk since its headers were read.
    if (file_.size() < bytesNeeded()) {
        error = path_ + ": shorter than its header claims";
        file_.close();
        return false;
    }
    return true;
}
