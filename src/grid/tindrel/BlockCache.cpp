/*
 * Serves image rows from a file read in blocks of whole rows. planCache sizes a cache from a byte
 * allowance, and setUpCache allocates it into the SceneState. rebuildLists splits the blocks into
 * kept and free lists from the draw's rows. cachedRow then looks in the current block, then the
 * kept ones, and otherwise reads into a free block chosen in turn. Without a cache, bufferedRow
 * rereads its single buffer whenever a row falls outside it.
 */
#include "BlockCache.h"

#include "SceneFile.h"

namespace tindrel {

namespace {

// With skipBytes 512 and blockSize 9000, block 3 starts at byte 27512.
std::int64_t blockOffset(const SceneState &state, std::int32_t number)
{
    return state.header.skipBytes + std::int64_t(number) * state.blockSize;
}

// Reads one block into `memory`: the number of whole rows that arrived,
// or -1 with the status set when not even one did.
std::int32_t readBlock(const SceneState &state, std::uint8_t *memory, std::int32_t &status)
{
    // A block at the file's end can arrive short, and only whole rows count: 9000 bytes asked for,
    // 7500 received and 3000-byte rows give 2 rows, while under 3000 received is a short read.
    const std::int64_t got = readFully(state.fd, memory, state.blockSize);
    if (got < state.header.totalRowBytes) {
        status = STATUS_SHORT_READ;
        return -1;
    }
    return std::int32_t(got / state.header.totalRowBytes);
}

bool holds(const CacheBlock &block, std::int32_t row)
{
    return block.rows > 0 && row >= block.firstRow && row - block.firstRow < block.rows;
}

const std::uint8_t *rowIn(const SceneState &state, const CacheBlock &block, std::int32_t row)
{
    return block.memory + std::int64_t(row - block.firstRow) * state.header.totalRowBytes;
}

// Reads the block of `row` into the block at the round-robin position of
// the free list.
const std::uint8_t *loadRow(SceneState &state, std::int32_t row, std::int32_t &status)
{
    const std::int32_t number = row / state.rowsPerBlock;
    if (!seekTo(state.fd, blockOffset(state, number))) {
        status = STATUS_SEEK_FAILED;
        return nullptr;
    }
    BlockList &free = state.freeList;
    if (free.length == 0) {
        // Every block is kept for this draw: block 0 gives way.
        free.length = 0;
        free.append(0);
        state.blocks[0].wanted = false;
    }
    if (state.roundRobin >= free.length)
        state.roundRobin = 0;
    CacheBlock &block = state.blocks[std::size_t(free.entries[std::size_t(state.roundRobin)])];
    // Cleared before the read, so a failed read leaves this block holding no rows rather than
    // stale ones that holds() would still match.
    block.rows = 0;
    const std::int32_t rows = readBlock(state, block.memory, status);
    if (rows < 0)
        return nullptr;
    block.firstRow = number * state.rowsPerBlock;
    block.rows = rows;
    state.current = free.entries[std::size_t(state.roundRobin)];
    // Successive misses cycle through the free blocks.
    state.roundRobin = (state.roundRobin + 1) % free.length;
    if (!holds(block, row)) { // the file has become shorter since it was opened
        status = STATUS_SHORT_READ;
        return nullptr;
    }
    return rowIn(state, block, row);
}

} // namespace

CachePlan planCache(const SceneHeader &header, std::int32_t allowance)
{
    CachePlan plan;
    if (allowance <= BLOCK_BYTES)
        return plan;
    const std::int64_t rowBytes = header.totalRowBytes;
    if (rowBytes <= BLOCK_BYTES) {
        plan.rowsPerBlock = std::int32_t(BLOCK_BYTES / rowBytes);
        plan.blockSize = plan.rowsPerBlock * rowBytes;
        const std::int64_t image = rowBytes * header.nrows;
        // If BLOCK_BYTES were 10000, 3000-byte rows give 3 rows a block and a 9000-byte block. A
        // 100-row image of 300000 bytes under a larger allowance then gets 34 blocks, rounding up;
        // otherwise the count is allowance / 9000, rounding down.
        plan.blocks = std::int32_t(allowance > image ? (image + plan.blockSize - 1) / plan.blockSize
                                                     : allowance / plan.blockSize);
    } else {
        if (rowBytes >= allowance)
            return plan;
        // A row wider than a block makes each block one row, and only one block is planned,
        // provided the allowance exceeds it.
        plan.rowsPerBlock = 1;
        plan.blockSize = rowBytes;
        plan.blocks = 1;
    }
    std::int64_t budget = allowance - plan.blocks * plan.blockSize;
    // Three-band images also take a full-width line of three bytes a column from the budget.
    if (header.nbands == 3) {
        plan.rgbLineBytes = 3 * std::int64_t(header.ncols);
        budget -= plan.rgbLineBytes;
    }
    // Blocks go back until their bookkeeping fits beside them.
    const std::int64_t bookkeeping = BLOCK_BOOKKEEPING * plan.blocks;
    while (budget < bookkeeping) {
        // If even one block leaves no room for the bookkeeping, no cache is planned.
        if (plan.blocks == 1)
            return CachePlan {};
        budget += plan.blockSize;
        --plan.blocks;
    }
    plan.cache = true;
    return plan;
}

bool setUpCache(SceneState &state, const CachePlan &plan)
{
    // Cleared first, so a refused or failed plan leaves the state without cache mode.
    state.cacheMode = false;
    if (!plan.cache)
        return false;
    const std::size_t n = std::size_t(plan.blocks);
    const bool made = (plan.rgbLineBytes == 0 || state.rgbLine.allocate(std::size_t(plan.rgbLineBytes))) &&
                      state.blocks.allocate(n) && state.freeList.entries.allocate(n) &&
                      state.keepList.entries.allocate(n) && state.blockMemory.allocate(n * std::size_t(plan.blockSize));
    // Any failed allocation releases all five, so a cache is either fully made or absent.
    if (!made) {
        state.rgbLine.release();
        state.blocks.release();
        state.freeList.entries.release();
        state.keepList.entries.release();
        state.blockMemory.release();
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        state.blocks[i].memory = state.blockMemory.get() + i * std::size_t(plan.blockSize);
    state.cacheMode = true;
    state.rowsPerBlock = plan.rowsPerBlock;
    state.blockSize = plan.blockSize;
    state.blockCount = plan.blocks;
    // No block is current yet, so the first cachedRow goes straight to loadRow.
    state.current = -1;
    return true;
}

std::int64_t cacheBytes(const SceneState &state)
{
    if (!state.cacheMode)
        return 0;
    return (state.blockSize + BLOCK_BOOKKEEPING) * state.blockCount + std::int64_t(state.rgbLine.size());
}

void rebuildLists(SceneState &state)
{
    state.freeList.length = 0;
    state.keepList.length = 0;
    const std::int32_t first = state.rect.top, last = state.rect.bottom - 1;
    for (std::int32_t i = 0; i < state.blockCount; ++i) {
        CacheBlock &block = state.blocks[std::size_t(i)];
        // A block of rows 40 to 59 is kept for a draw of rows 50 to 99, but not for rows 60 to 99.
        block.wanted = block.rows > 0 && block.firstRow <= last && block.firstRow + block.rows - 1 >= first;
        (block.wanted ? state.keepList : state.freeList).append(i);
    }
    state.roundRobin = 0;
}

const std::uint8_t *cachedRow(SceneState &state, std::int32_t row, std::int32_t &status)
{
    if (state.current >= 0) {
        CacheBlock &current = state.blocks[std::size_t(state.current)];
        if (holds(current, row)) {
            state.firstLine = false;
            return rowIn(state, current, row);
        }
        // Rows go down the draw: a kept block once passed may be reused,
        // unless the draw began past it.
        if (current.wanted && !state.firstLine) {
            state.freeList.append(state.current);
            current.wanted = false;
        }
        state.firstLine = false;
        // Only blocks still marked wanted count, so a block released above is skipped though it
        // stays in the keep list.
        for (std::int32_t i = 0; i < state.keepList.length; ++i) {
            const std::int32_t number = state.keepList.entries[std::size_t(i)];
            const CacheBlock &kept = state.blocks[std::size_t(number)];
            if (kept.wanted && holds(kept, row)) {
                state.current = number;
                return rowIn(state, kept, row);
            }
        }
    }
    state.firstLine = false;
    return loadRow(state, row, status);
}

const std::uint8_t *bufferedRow(SceneState &state, std::int32_t row, std::int32_t &status)
{
    // The buffer still holds the block read last, so a row inside it needs no read.
    if (state.singleRows > 0 && row >= state.singleFirst && row - state.singleFirst < state.singleRows)
        return state.blockMemory.get() + std::int64_t(row - state.singleFirst) * state.header.totalRowBytes;
    // Marked empty before seeking, so a failed seek or read leaves no old rows matching.
    state.singleRows = 0;
    const std::int32_t number = row / state.rowsPerBlock;
    if (!seekTo(state.fd, blockOffset(state, number))) {
        status = STATUS_SEEK_FAILED;
        return nullptr;
    }
    const std::int32_t rows = readBlock(state, state.blockMemory.get(), status);
    if (rows < 0)
        return nullptr;
    state.singleFirst = number * state.rowsPerBlock;
    state.singleRows = rows;
    // A final block cut short by the file's end may not reach the row asked for.
    if (row - state.singleFirst >= rows) {
        status = STATUS_SHORT_READ;
        return nullptr;
    }
    return state.blockMemory.get() + std::int64_t(row - state.singleFirst) * state.header.totalRowBytes;
}

} // namespace tindrel
