#pragma once
// Rows read in blocks: the cache planned at open within the caller's
// allowance, kept from draw to draw, and the one buffer of each draw when
// there is no cache.

#include "SceneState.h"

namespace tindrel {

struct CachePlan {
    bool cache = false; // false: one buffer for each draw
    std::int32_t rowsPerBlock = 0;
    std::int64_t blockSize = 0;
    std::int32_t blocks = 0;
    std::int64_t rgbLineBytes = 0; // three bands: a red-green-blue line of the whole width
};

// The cache an allowance (0 to MAX_ALLOWANCE bytes) affords.
CachePlan planCache(const SceneHeader &header, std::int32_t allowance);

// Allocates a planned cache into the state; false (the state then reads
// through one buffer a draw) when memory does not come.
bool setUpCache(SceneState &state, const CachePlan &plan);

// What the cache holds, in bytes, as the record reports it.
std::int64_t cacheBytes(const SceneState &state);

// Lists the blocks that meet the draw's rows to be kept, the others to be
// reused.
void rebuildLists(SceneState &state);

// The start of `row` in memory, read through the cache or the draw's
// buffer; null with the status set when it cannot be read.
const std::uint8_t *cachedRow(SceneState &state, std::int32_t row, std::int32_t &status);
const std::uint8_t *bufferedRow(SceneState &state, std::int32_t row, std::int32_t &status);

} // namespace tindrel
