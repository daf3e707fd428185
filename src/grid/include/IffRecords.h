#pragma once
// The records the image file library loader, its format libraries and their
// callers share, and the signatures of the functions they export. Words keep
// the loader's order; addresses are native pointers, as in GridRecords.h.

#include <cstdint>

extern "C" {

// Image kinds a format library reports (IffRecord::kind).
enum IffKind : std::int32_t {
    IFF_BILEVEL = 0, // one bit per pixel, the most significant bit first
    IFF_GREY = 1,
    IFF_PALETTE = 2,
    IFF_RGB = 3,
    // Three colour planes, each `height` lines: plane k of row r is line
    // k x height + r, one byte per pixel.
    IFF_RGB_PLANES = 4,
    IFF_RGBA = 5,             // red, green, blue and a fourth sample
    IFF_RGB_PLANES_OTHER = 6, // as IFF_RGB_PLANES
};

// How the lines lie in the file (IffRecord::lineOrder).
enum IffLineOrder : std::int32_t { IFF_TOP_FIRST = 0, IFF_BOTTOM_FIRST = 1, IFF_INTERLACED = 2 };

enum IffCompression : std::int32_t { IFF_UNCOMPRESSED = 0, IFF_RUN_LENGTH = 2 };

// The caller's record of one image file.
struct IffRecord {
    const char *libraryName; // as HifflIdentify names it
    // Set by the library when it opens a file for reading; by the caller
    // before creating one (and, for creating, kind and bits too).
    std::int32_t width;
    std::int32_t height;
    std::int32_t kind;          // IffKind
    std::int32_t bitsPerSample; // a 16-bit 5-5-5 pixel reports 5
    std::int32_t compression;   // IffCompression
    std::int32_t lineOrder;     // IffLineOrder
    std::int32_t libraryIndex;  // the loader's table entry
};

struct IffIo;

// A block of memory read or written as a file.
struct MemoryFile {
    std::uint32_t position;
    std::uint32_t capacity; // non-zero while open for writing
    std::uint32_t size;     // the highest position written
    // Reading: the caller's bytes. Writing: allocated with malloc by the
    // loader; the caller takes it after the close and frees it with free().
    std::uint8_t *buffer;
};

using IffOpenFn = int (*)(IffIo *source, int flags, int mode); // a handle, negative on failure
using IffCloseFn = int (*)(int handle);
using IffReadFn = int (*)(int handle, void *buffer, int count);        // bytes read, negative on failure
using IffWriteFn = int (*)(int handle, const void *buffer, int count); // bytes written, negative on failure
using IffSeekFn = long (*)(int handle, long offset, int origin);       // the new position, negative on failure

// File functions through which a format library reaches an image's bytes.
struct IffIo {
    IffOpenFn open; // called with this record as its source
    IffCloseFn close;
    IffReadFn read;
    IffWriteFn write;
    IffSeekFn seek;
    MemoryFile *memory; // for memory files
};

// Flags and permission of the opens the loader and the libraries make.
enum : int {
    IFF_OPEN_READ = 0x8000,                           // binary, read only
    IFF_OPEN_WRITE = 0x8000 | 0x100 | 0x200 | 0x0001, // binary, create, truncate, write only
    IFF_OPEN_CREATES = 0x100,
    IFF_PERMISSION = 0x1B6,
};
enum IffSeekOrigin : int { IFF_SEEK_SET = 0, IFF_SEEK_CUR = 1, IFF_SEEK_END = 2 };

// The kinds of open (the low seven bits of the mode) and the flag that
// makes the source an IffIo record.
enum IffMode : int {
    IFF_READ = 0,
    IFF_CREATE = 1,
    IFF_UPDATE = 2,
    IFF_READ_AGAIN = 3,
    IFF_MODE_KIND = 0x7F,
    IFF_THROUGH_IO = 0x80,
};

// Control codes.
enum IffControlCode : int {
    IFF_LAST_ERROR = 0,          // out: 32-bit code
    IFF_LINE_BYTES = 1,          // out: 16-bit size of one delivered line
    IFF_PALETTE_GET = 2,         // out: red, green, blue a palette entry
    IFF_LINE_LAYOUT = 3,         // value: 0 packed (the only layout)
    IFF_RESOLUTION = 7,          // out: two 16-bit values, horizontal and vertical (PCX)
    IFF_PAGE_COUNT = 10,         // out: 32-bit count (PCX)
    IFF_PAGE_SELECT = 11,        // value: page from 0 (PCX)
    IFF_PALETTE_SET = 12,        // value: entry count, out: the entries (PCX, before the first line is written)
    IFF_PALETTE_LENGTH = 0x8000, // with IFF_PALETTE_GET: out: 16-bit length in bytes
};

// Result codes: the loader's own, and those the format libraries give.
enum IffError : int {
    IFF_OK = 0,
    IFF_NO_LIBRARY = 2,  // library or function missing
    IFF_UNSUPPORTED = 3, // a request or image variant the library does not serve
    IFF_NO_MEMORY = 5,
    IFF_BAD_HANDLE = 6,  // no such open image
    IFF_NOT_FORMAT = 7,  // the file is not in the library's format
    IFF_NO_SOURCE = 8,   // no source, or it cannot be opened
    IFF_BAD_DATA = 9,    // the image data is damaged or cut short
    IFF_SHORT_HEAD = 10, // fewer than 20 bytes could be read
    IFF_BAD_LINE = 11,   // a line outside the image
    IFF_TOO_MANY = 12,   // the library already holds four open images
    IFF_NO_IO = 13,      // no IffIo record
    IFF_WRITE_FAILED = 14,
    IFF_BAD_DIMENSIONS = 15, // dimensions unusable for the mode
};

constexpr int IFF_MAX_IMAGES = 4;      // open images per format library
constexpr int IFF_MEMORY_SLOTS = 4;    // memory files open at once
constexpr int IFF_IDENTIFY_BYTES = 20; // what identification reads
constexpr int IFF_ANY_LINES = 0xFFFF;  // the unused fourth argument of the line functions
// An image file opened by name must be a regular file of at most this size.
constexpr std::int64_t IFF_MAX_FILE_BYTES = std::int64_t(4) << 30;

// The format-library interface.
using IFFOpenFn = int (*)(const void *source, int mode, IffRecord *record);
using IFFCloseFn = int (*)(int handle);
using IFFGetLineFn = int (*)(int handle, int count, void *buffer, int reserved);
using IFFPutLineFn = int (*)(int handle, int count, const void *buffer, int reserved);
using IFFSeekFn = int (*)(int handle, int line);
using IFFControlFn = int (*)(int handle, int code, int value, int reserved, void *out);

// The loader's exports.
using HifflIdentifyFn = int (*)(const void *source, std::int32_t byName, const char **libraryName);
using HifflRecordFn = int (*)(IffRecord *record); // HifflLoadIffLib, HifflUnloadIffLib, HifflClose
using HifflOpenFn = int (*)(IffRecord *record, const void *source, int mode);
using HifflReadFn = int (*)(IffRecord *record, void *buffer, int lines);
using HifflWriteFn = int (*)(IffRecord *record, const void *buffer, int lines);
using HifflSeekFn = int (*)(IffRecord *record, int line);
using HifflControlFn = int (*)(IffRecord *record, int code, int value, int reserved, void *out);
// The table's capacity into `capacity`; the result is the number of loaded libraries.
using HifflLibraryTableFn = int (*)(std::int32_t *capacity);

using DmOpenFn = IffOpenFn;
using DmCloseFn = IffCloseFn;
using DmReadFn = IffReadFn;
using DmWriteFn = IffWriteFn;
using DmSeekFn = IffSeekFn;

} // extern "C"
