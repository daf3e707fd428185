#include "HillshadeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

std::string hillshadePathFor(const std::string &gridPath)
{
    const std::size_t dot = gridPath.find_last_of('.');
    const std::size_t slash = gridPath.find_last_of('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? gridPath.substr(0, dot) : gridPath) + ".mih";
}

bool hillshadeUsable(const std::string &path, int width, int height)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::int32_t size[2] = {};
    struct stat st {};
    const bool ok = ::pread(fd, size, sizeof size, 0) == ssize_t(sizeof size) && fstat(fd, &st) == 0 &&
                    size[0] == width && size[1] == height &&
                    std::uint64_t(st.st_size) == 8 + 2 * std::uint64_t(size[0]) * std::uint64_t(size[1]);
    ::close(fd);
    return ok;
}

bool loadHillshade(const std::string &path, int width, int height, std::vector<std::int16_t> &shades)
{
    shades.clear();
    if (!hillshadeUsable(path, width, height))
        return false;
    const std::size_t cells = std::size_t(width) * std::size_t(height);
    shades.resize(cells);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t want = ssize_t(cells * sizeof(std::int16_t));
    const bool ok = fd >= 0 && ::pread(fd, shades.data(), std::size_t(want), 8) == want;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        shades.clear();
    return ok;
}

bool HillshadeWriter::open(const std::string &path, int width, int height)
{
    finish();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const off_t size = off_t(8 + 2 * std::uint64_t(width) * std::uint64_t(height));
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
    const auto v = std::int16_t(std::clamp<std::int32_t>(shade, -32768, 32767));
    const off_t at = off_t(8 + 2 * (std::uint64_t(column) + std::uint64_t(row) * std::uint64_t(width_)));
    return fd_ >= 0 && ::pwrite(fd_, &v, sizeof v, at) == ssize_t(sizeof v);
}

bool HillshadeWriter::finish()
{
    if (fd_ < 0)
        return true;
    const std::int32_t size[2] = {width_, height_};
    const bool ok = ::pwrite(fd_, size, sizeof size, 0) == ssize_t(sizeof size);
    ::close(fd_);
    fd_ = -1;
    return ok;
}
