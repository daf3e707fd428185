#include "ElevationSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool MappedFile::open(const std::string &path, std::string &error)
{
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        error = path + " is not a file with data";
        ::close(fd);
        return false;
    }
    void *p = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) {
        error = "cannot map " + path + ": " + std::strerror(errno);
        return false;
    }
    data_ = static_cast<const std::uint8_t *>(p);
    size_ = std::size_t(st.st_size);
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
    if (!file_.open(path_, error))
        return false;
    // The file may have shrunk since its headers were read.
    if (file_.size() < bytesNeeded()) {
        error = path_ + ": shorter than its header claims";
        file_.close();
        return false;
    }
    return true;
}
