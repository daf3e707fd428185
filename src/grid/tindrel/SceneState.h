#pragma once
// What the handler keeps for one open scene, and its status codes.

#include "GridRecords.h"
#include "SceneHeader.h"
#include "SideFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace tindrel {

constexpr std::uint32_t STATE_MAGIC = 0xABCD;
constexpr std::uint32_t STATE_FREED = 0xDEAD;

// Blocks hold as many whole rows as fit in this many bytes.
constexpr std::int64_t BLOCK_BYTES = 65000;
// What each block costs against the allowance beside its rows.
constexpr std::int64_t BLOCK_BOOKKEEPING = 24;
constexpr std::int32_t MAX_ALLOWANCE = 1000000000;

// The status word after each call.
enum Status : std::int32_t {
    STATUS_OK = RASTER_OK,
    STATUS_OPEN_FAILED = 1, // the image file would not open for a draw
    STATUS_SHORT_READ = 2,  // a read delivered fewer bytes than required
    STATUS_SEEK_FAILED = 3,
    STATUS_NO_MEMORY = RASTER_NO_MEMORY,
    STATUS_NOT_FORMAT = RASTER_BAD_FILE, // header, image size, palette or stretch file rejected
    STATUS_OUT_OF_RANGE = 8,             // negative allowance, rectangle outside the image, row outside the draw
};

// An array whose allocation may fail without throwing; zeroed, freed with
// its owner.
template <typename T> class Owned {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Owned() = default;
    ~Owned() { release(); }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;

    bool allocate(std::size_t count)
    {
        release();
        data_ = static_cast<T *>(std::calloc(count ? count : 1, sizeof(T)));
        size_ = data_ ? count : 0;
        return data_ != nullptr;
    }
    void release()
    {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
    }
    T *get() const { return data_; }
    T &operator[](std::size_t i) const { return data_[i]; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    T *data_ = nullptr;
    std::size_t size_ = 0;
};

struct CacheBlock {
    std::int32_t firstRow;
    std::int32_t rows; // 0 when empty
    std::uint8_t *memory;
    bool wanted; // meets the rows of the current draw and not yet passed
};

// A list of block numbers with its length.
struct BlockList {
    Owned<std::int32_t> entries;
    std::int32_t length = 0;
    void append(std::int32_t block)
    {
        if (std::size_t(length) < entries.size()) // each block is listed once at most
            entries[std::size_t(length++)] = block;
    }
};

// The palette record the handler hands out, with its entries.
struct OwnedPalette {
    PaletteRecord record;
    std::uint8_t entries[256 * 3];
};

struct SceneState {
    std::uint32_t magic = STATE_MAGIC;
    std::string path; // of the image
    SceneHeader header;
    OwnedPalette *palette = nullptr; // none for three bands

    // The current draw.
    bool drawing = false;
    GridRect rect {}, secondRect {};
    double s = 0;
    int fd = -1;
    bool direct = false;
    std::int64_t directLength = 0; // bytes a direct read delivers
    std::int64_t directRead = 0;   // of which the row holds (the rest stays 0)
    bool firstLine = false;
    std::int64_t columnByteOffset = 0; // of the left column, from the start of a row
    std::int32_t bitOffset = 0;        // of the left column in its byte
    std::int32_t lastConverted = -1;   // row in the red-green-blue line, -1 for none
    std::int64_t lineBytes = 0;        // bytes of one delivered one-band line
    // A one-band line whose last pixels lie past the stored row is copied
    // here and padded with zeros.
    bool padded = false;
    Owned<std::uint8_t> pad;

    // Reading: the cache of blocks, or one buffer for each draw.
    bool cacheMode = false;
    std::int64_t blockSize = 0;
    std::int32_t blockCount = 0;
    std::int32_t rowsPerBlock = 0;
    Owned<std::uint8_t> blockMemory;
    std::int32_t current = -1; // cache block holding the last row, -1 for none
    std::int32_t singleFirst = 0, singleRows = 0;
    Owned<CacheBlock> blocks;
    BlockList freeList, keepList;
    std::int32_t roundRobin = 0; // position in the free list

    Owned<std::uint8_t> rgbLine; // three bands
    ColourTable channels {};
    std::uint32_t channelCount = 0;
};

} // namespace tindrel
