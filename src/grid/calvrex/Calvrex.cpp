// The image file library loader: tells a file's format library from its
// first bytes, loads that library from the loader's own folder, and
// forwards opens, line reads and writes, seeks and control requests to it
// with the image handle the library gave the record.
#include "IffRecords.h"
#include "calvrex/Identify.h"
#include "platform/Module.h"
#include "platform/RegularFile.h"

#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>

#define LOADER_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" int dm_open(IffIo *, int, int);
extern "C" int dm_close(int);
extern "C" int dm_read(int, void *, int);
extern "C" int dm_write(int, const void *, int);
extern "C" long dm_lseek(int, long, int);

namespace {

constexpr int TABLE_STEP = 5;

// One loaded format library, for one record.
struct LibraryEntry {
    int handle = -1; // the image handle IFFOpen gave
    IFFOpenFn IFFOpen = nullptr;
    IFFCloseFn IFFClose = nullptr;
    IFFGetLineFn IFFGetLine = nullptr;
    IFFPutLineFn IFFPutLine = nullptr;
    IFFSeekFn IFFSeek = nullptr;
    IFFControlFn IFFControl = nullptr;
    platform::Module module;
    // The record that loaded it: a record whose index word names another
    // record's entry (a fresh, zeroed record names entry 0) must not reach
    // that record's image.
    const IffRecord *owner = nullptr;
};

// Grown in steps of five; freed when the last library goes.
LibraryEntry **table = nullptr;
int capacity = 0;

// A table without libraries is not kept, whichever way it became empty.
void freeTableWhenEmpty()
{
    for (int i = 0; i < capacity; ++i)
        if (table[i])
            return;
    std::free(table);
    table = nullptr;
    capacity = 0;
}

LibraryEntry *entryOf(const IffRecord *record)
{
    if (!record || record->libraryIndex < 0 || record->libraryIndex >= capacity)
        return nullptr;
    LibraryEntry *e = table[record->libraryIndex];
    return e && e->owner == record ? e : nullptr;
}

// The system's file functions, for identification by name. Only a regular
// file is read: a pipe would keep the caller waiting, a device never end.
int fileOpen(IffIo *source, int, int)
{
    platform::RegularFile file;
    std::string error;
    return file.open(reinterpret_cast<const char *>(source), IFF_MAX_FILE_BYTES, error) ? file.release() : -1;
}

int fileRead(int fd, void *buffer, int count)
{
    int total = 0;
    while (total < count) {
        const ssize_t n = ::read(fd, static_cast<char *>(buffer) + total, std::size_t(count - total));
        if (n < 0)
            return total > 0 ? total : -1;
        if (n == 0)
            break;
        total += int(n);
    }
    return total;
}

long fileSeek(int fd, long offset, int origin)
{
    static const int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return origin >= 0 && origin <= 2 ? long(::lseek(fd, offset, WHENCE[origin])) : -1;
}

void fillWithMemoryFiles(IffIo *io)
{
    io->open = dm_open;
    io->close = dm_close;
    io->read = dm_read;
    io->write = dm_write;
    io->seek = dm_lseek;
}

} // namespace

LOADER_EXPORT int HifflIdentify(const void *source, std::int32_t byName, const char **libraryName)
{
    if (libraryName)
        *libraryName = nullptr;
    // An empty name names nothing. (The first byte of an IffIo record is
    // part of an address, which may well be 0.)
    if (!source || (byName && *static_cast<const char *>(source) == 0))
        return IFF_NO_SOURCE;
    IffIo fileIo {fileOpen, ::close, fileRead, nullptr, fileSeek, nullptr};
    IffIo *io = &fileIo;
    IffIo *openArgument = const_cast<IffIo *>(reinterpret_cast<const IffIo *>(source));
    if (!byName) {
        io = openArgument;
        if (!io->open)
            fillWithMemoryFiles(io);
        if (!io->close || !io->read || !io->seek)
            return IFF_NO_SOURCE;
    }
    const int handle = io->open(openArgument, IFF_OPEN_READ, IFF_PERMISSION);
    if (handle < 0)
        return IFF_NO_SOURCE;
    std::uint8_t head[IFF_IDENTIFY_BYTES];
    int got = 0;
    if (io->seek(handle, 0, IFF_SEEK_SET) == 0) {
        // A source may hand out fewer bytes a call than asked for.
        while (got < IFF_IDENTIFY_BYTES) {
            const int n = io->read(handle, head + got, IFF_IDENTIFY_BYTES - got);
            if (n <= 0)
                break;
            got += n;
        }
    }
    io->close(handle);
    if (got < IFF_IDENTIFY_BYTES)
        return IFF_SHORT_HEAD;
    if (libraryName)
        *libraryName = formatLibraryFor(head);
    return IFF_OK;
}

LOADER_EXPORT int HifflLoadIffLib(IffRecord *record)
{
    if (!record || !record->libraryName)
        return IFF_NO_LIBRARY;
    if (capacity == 0) {
        table = static_cast<LibraryEntry **>(std::calloc(TABLE_STEP, sizeof *table));
        if (!table)
            return IFF_NO_MEMORY;
        capacity = TABLE_STEP;
    }
    int index = 0;
    while (index < capacity && table[index])
        ++index;
    if (index == capacity) {
        auto *grown =
            static_cast<LibraryEntry **>(std::realloc(table, sizeof *table * std::size_t(capacity + TABLE_STEP)));
        if (!grown)
            return IFF_NO_MEMORY;
        table = grown;
        for (int i = capacity; i < capacity + TABLE_STEP; ++i)
            table[i] = nullptr;
        capacity += TABLE_STEP;
    }
    auto *entry = new (std::nothrow) LibraryEntry;
    if (!entry) {
        freeTableWhenEmpty();
        return IFF_NO_MEMORY;
    }
    const std::string name = record->libraryName;
    // Only a plain file name: the library is looked for beside the loader.
    if (name.empty() || name.find('/') != std::string::npos ||
        !entry->module.open(platform::moduleFolder(reinterpret_cast<const void *>(&HifflLoadIffLib)) + name)) {
        delete entry;
        freeTableWhenEmpty();
        return IFF_NO_LIBRARY;
    }
    entry->IFFOpen = entry->module.function<IFFOpenFn>("IFFOpen");
    entry->IFFClose = entry->module.function<IFFCloseFn>("IFFClose");
    entry->IFFGetLine = entry->module.function<IFFGetLineFn>("IFFGetLine");
    entry->IFFPutLine = entry->module.function<IFFPutLineFn>("IFFPutLine");
    entry->IFFSeek = entry->module.function<IFFSeekFn>("IFFSeek");
    entry->IFFControl = entry->module.function<IFFControlFn>("IFFControl");
    entry->owner = record;
    table[index] = entry;
    record->libraryIndex = index;
    return IFF_OK;
}

LOADER_EXPORT int HifflUnloadIffLib(IffRecord *record)
{
    LibraryEntry *entry = entryOf(record);
    if (!entry)
        return IFF_NO_LIBRARY;
    table[record->libraryIndex] = nullptr;
    delete entry; // releases the library
    freeTableWhenEmpty();
    return IFF_OK;
}

LOADER_EXPORT int HifflLibraryTable(std::int32_t *tableCapacity)
{
    if (tableCapacity)
        *tableCapacity = capacity;
    int loaded = 0;
    for (int i = 0; i < capacity; ++i)
        loaded += table[i] != nullptr;
    return loaded;
}

LOADER_EXPORT int HifflOpen(IffRecord *record, const void *source, int mode)
{
    if (!source)
        return IFF_NO_IO;
    if (!record)
        return IFF_NO_LIBRARY;
    const int kind = mode & IFF_MODE_KIND;
    if (kind == IFF_CREATE || kind == IFF_UPDATE || kind == IFF_READ_AGAIN) {
        const auto usable = [](std::int32_t n) { return n > 0 && n <= 65535; };
        if (!usable(record->width) || !usable(record->height))
            return IFF_BAD_DIMENSIONS;
    }
    if (!entryOf(record))
        HifflLoadIffLib(record);
    LibraryEntry *entry = entryOf(record);
    if (!entry || !entry->IFFOpen)
        return IFF_NO_LIBRARY;
    // An image still open for this record would hold one of the library's
    // few image places for good.
    if (entry->handle >= 0 && entry->IFFClose)
        entry->IFFClose(entry->handle);
    entry->handle = -1;
    if (mode & IFF_THROUGH_IO) {
        auto *io = const_cast<IffIo *>(static_cast<const IffIo *>(source));
        if (!io->open)
            fillWithMemoryFiles(io);
    }
    entry->handle = entry->IFFOpen(source, mode, record);
    return entry->handle < 0 ? -1 : IFF_OK;
}

LOADER_EXPORT int HifflClose(IffRecord *record)
{
    LibraryEntry *entry = entryOf(record);
    if (!entry || !entry->IFFClose)
        return IFF_NO_LIBRARY;
    const int result = entry->IFFClose(entry->handle);
    entry->handle = -1;
    return result;
}

LOADER_EXPORT int HifflRead(IffRecord *record, void *buffer, int lines)
{
    LibraryEntry *entry = entryOf(record);
    if (!entry || !entry->IFFSeek || !entry->IFFGetLine)
        return IFF_NO_LIBRARY;
    return entry->IFFGetLine(entry->handle, lines, buffer, IFF_ANY_LINES);
}

LOADER_EXPORT int HifflWrite(IffRecord *record, const void *buffer, int lines)
{
    LibraryEntry *entry = entryOf(record);
    if (!entry || !entry->IFFPutLine)
        return IFF_NO_LIBRARY;
    return entry->IFFPutLine(entry->handle, lines, buffer, IFF_ANY_LINES);
}

LOADER_EXPORT int HifflSeek(IffRecord *record, int line)
{
    LibraryEntry *entry = entryOf(record);
    if (!entry || !entry->IFFSeek)
        return IFF_NO_LIBRARY;
    return entry->IFFSeek(entry->handle, line);
}

LOADER_EXPORT int HifflControl(IffRecord *record, int code, int value, int reserved, void *out)
{
    LibraryEntry *entry = entryOf(record);
    if (!entry || !entry->IFFControl)
        return IFF_NO_LIBRARY;
    return entry->IFFControl(entry->handle, code, value, reserved, out);
}

// Packing and information requests have nothing to do here.
LOADER_EXPORT int HifflInfo() { return 0; }
LOADER_EXPORT int HifflPackOpen() { return 0; }
LOADER_EXPORT void HifflPackLine() {}
LOADER_EXPORT void HifflPackClose() {}
