// Memory files: a block of memory read or written through the IffIo file
// functions, so that a format library can decode an image held in memory or
// encode one into it. Four can be open at once; a file's handle is its slot.
#include "IffRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#define LOADER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::uint32_t GROWTH = 262140; // a write buffer starts at this size and grows by it

MemoryFile *slots[IFF_MEMORY_SLOTS] = {};

MemoryFile *slot(int index) { return index >= 0 && index < IFF_MEMORY_SLOTS ? slots[index] : nullptr; }

} // namespace

LOADER_EXPORT int dm_open(IffIo *io, int flags, int)
{
    if (!io || !io->memory)
        return -1;
    int index = 0;
    while (index < IFF_MEMORY_SLOTS && slots[index])
        ++index;
    if (index == IFF_MEMORY_SLOTS)
        return -1;
    MemoryFile *file = io->memory;
    file->capacity = 0;
    if (flags & IFF_OPEN_CREATES) {
        auto *buffer = static_cast<std::uint8_t *>(std::malloc(GROWTH));
        if (!buffer)
            return -1;
        file->buffer = buffer;
        file->size = 0;
        file->capacity = GROWTH;
    } else if (!file->buffer && file->size > 0) {
        return -1; // bytes promised but none given
    }
    file->position = 0;
    slots[index] = file;
    return index;
}

LOADER_EXPORT int dm_read(int index, void *buffer, int count)
{
    MemoryFile *file = slot(index);
    if (!file || count < 0 || (!buffer && count > 0))
        return -1;
    // A position beyond the end (after a seek) reads nothing.
    const std::uint32_t left = file->position < file->size ? file->size - file->position : 0;
    const std::uint32_t n = std::min<std::uint32_t>(std::uint32_t(count), left);
    if (n > 0)
        std::memcpy(buffer, file->buffer + file->position, n);
    file->position += n;
    return int(n);
}

LOADER_EXPORT int dm_write(int index, const void *buffer, int count)
{
    MemoryFile *file = slot(index);
    // A file opened for reading holds the caller's bytes, which are not
    // ours to enlarge.
    if (!file || file->capacity == 0 || count < 0 || (!buffer && count > 0))
        return -1;
    const std::uint64_t end = std::uint64_t(file->position) + std::uint64_t(count);
    if (end > std::numeric_limits<std::uint32_t>::max() - GROWTH)
        return -1;
    if (end > file->capacity) {
        std::uint64_t capacity = file->capacity;
        while (capacity < end)
            capacity += GROWTH;
        auto *grown = static_cast<std::uint8_t *>(std::realloc(file->buffer, std::size_t(capacity)));
        if (!grown)
            return -1;
        file->buffer = grown;
        file->capacity = std::uint32_t(capacity);
    }
    // A seek past the end leaves a gap; it reads as zeros.
    if (file->position > file->size)
        std::memset(file->buffer + file->size, 0, file->position - file->size);
    if (count > 0)
        std::memcpy(file->buffer + file->position, buffer, std::size_t(count));
    file->position = std::uint32_t(end);
    file->size = std::max(file->size, file->position);
    return count;
}

LOADER_EXPORT long dm_lseek(int index, long offset, int origin)
{
    MemoryFile *file = slot(index);
    if (!file)
        return -1;
    long base = 0;
    switch (origin) {
    case IFF_SEEK_SET:
        break;
    case IFF_SEEK_CUR:
        base = long(file->position);
        break;
    case IFF_SEEK_END:
        base = long(file->size);
        break;
    default:
        return long(file->position);
    }
    long to = 0;
    if (__builtin_add_overflow(base, offset, &to) || to < 0 ||
        to > long(std::numeric_limits<std::uint32_t>::max() - GROWTH))
        return -1; // the position stays
    file->position = std::uint32_t(to);
    return to;
}

LOADER_EXPORT int dm_close(int index)
{
    MemoryFile *file = slot(index);
    if (!file)
        return -1;
    slots[index] = nullptr;
    if (file->capacity != 0) {
        // Give back what the growth steps took beyond the bytes written.
        if (file->size == 0) {
            std::free(file->buffer);
            file->buffer = nullptr;
        } else {
            auto *shrunk = static_cast<std::uint8_t *>(std::realloc(file->buffer, file->size));
            if (!shrunk)
                return -1;
            file->buffer = shrunk;
        }
        file->capacity = file->size;
    }
    return 0;
}
