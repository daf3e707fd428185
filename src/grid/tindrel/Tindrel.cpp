// The satellite scene handler's exports: raw band-interleaved-by-line
// scenes with a header beside them, drawn a line at a time.
#include "BlockCache.h"
#include "LineDelivery.h"
#include "SceneState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// C linkage and default visibility let a loader bind each entry point by its plain name, even when
// the rest of the module is built with hidden symbols.
#define HANDLER_EXPORT extern "C" __attribute__((visibility("default")))

using namespace tindrel;

namespace {

// Gives the record's scene state only when its magic is STATE_MAGIC. A null record, a record never
// opened, or a state with any other magic yields null, which the draw exports turn into
// STATUS_OUT_OF_RANGE.
SceneState *stateOf(RasterRecord *raster)
{
    auto *state = raster ? static_cast<SceneState *>(raster->state) : nullptr;
    return state && state->magic == STATE_MAGIC ? state : nullptr;
}

// Stores the status on the record for RH_GetLastError and returns the 1 or 0 the exports give: 1
// only for STATUS_OK.
int done(RasterRecord *raster, std::int32_t status)
{
    raster->status = status;
    return status == STATUS_OK ? 1 : 0;
}

// Ends any draw in progress first. The record's palette pointer is cleared only when it points
// into this state's palette, so a palette set from elsewhere is left alone. Both magics are set to
// their freed values before the memory is released.
void freeState(RasterRecord *raster, SceneState *state)
{
    endDraw(*state);
    if (state->palette) {
        if (raster->palette == &state->palette->record)
            raster->palette = nullptr;
        state->palette->record.magic = PALETTE_FREED;
        std::free(state->palette);
    }
    state->magic = STATE_FREED;
    delete state;
    raster->state = nullptr;
}

std::int32_t openScene(RasterRecord *raster, SceneState &state, const char *fileName, std::int32_t allowance)
{
    state.path = fileName;
    if (!readSceneHeader(state.path, state.header))
        return STATUS_NOT_FORMAT;
    SceneColours colours;
    if (!readSceneColours(state.path, state.header, colours))
        return STATUS_NOT_FORMAT;
    if (colours.paletteCount) {
        // The record's entry pointer refers to this block's own entries, and raster->palette
        // points at the record. Both stay valid until freeState releases the block with std::free
        // and clears raster->palette.
        state.palette = static_cast<OwnedPalette *>(std::malloc(sizeof(OwnedPalette)));
        if (!state.palette)
            return STATUS_NO_MEMORY;
        std::memcpy(state.palette->entries, colours.palette.data(), sizeof state.palette->entries);
        state.palette->record = PaletteRecord {PALETTE_MAGIC, colours.paletteCount, state.palette->entries};
    }
    state.channels = colours.channels;
    state.channelCount = colours.channelCount;

    // "%s" with the buffer's size truncates a long name and always terminates it.
    std::snprintf(raster->fileName, sizeof raster->fileName, "%s", fileName);
    raster->width = state.header.ncols;
    raster->height = state.header.nrows;
    raster->pixelKind = colours.pixelKind;
    raster->palette = state.palette ? &state.palette->record : nullptr;
    // A cache that cannot be had is no failure: each draw reads through
    // a buffer of its own instead.
    setUpCache(state, planCache(state.header, allowance));
    // Reports the bytes of the cache actually set up, not the allowance asked for.
    raster->memoryHeld = std::uint32_t(cacheBytes(state));
    return STATUS_OK;
}

} // namespace

// The whole block is zeroed first, so every field not set here reads as zero.
HANDLER_EXPORT int RH_Identify(HandlerInfo *info)
{
    if (!info)
        return 0;
    *info = HandlerInfo {};
    info->version = HANDLER_VERSION;
    std::snprintf(info->name, sizeof info->name, "%s", "TINDREL.RHD");
    std::snprintf(info->description, sizeof info->description, "%s", "Tindrel Image Format Handler");
    info->extensionCount = 1;
    std::snprintf(info->extensions[0], sizeof info->extensions[0], "%s", "bil");
    return 1;
}

// A file is the format exactly when its header reads. An allocation failure counts as not the
// format instead of escaping across the C boundary.
HANDLER_EXPORT int RH_IsFormat(const char *fileName)
{
    if (!fileName)
        return 0;
    try {
        SceneHeader header;
        return readSceneHeader(fileName, header) ? 1 : 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

HANDLER_EXPORT int RH_Open(RasterRecord *raster, const char *fileName, std::int32_t allowance)
{
    if (!raster)
        return 0;
    // A negative allowance or a null name fails before any existing state is touched. The new
    // state is attached to the record before openScene runs, so freeState can undo a partial open
    // on any failure. The allowance is clamped to MAX_ALLOWANCE.
    if (allowance < 0)
        return done(raster, STATUS_OUT_OF_RANGE);
    if (!fileName)
        return done(raster, STATUS_NOT_FORMAT);
    if (SceneState *open = stateOf(raster))
        freeState(raster, open); // opened again without a close
    auto *state = new (std::nothrow) SceneState;
    if (!state)
        return done(raster, STATUS_NO_MEMORY);
    raster->state = state;
    std::int32_t status = STATUS_NO_MEMORY;
    try {
        status = openScene(raster, *state, fileName, std::min(allowance, MAX_ALLOWANCE));
    } catch (const std::bad_alloc &) {
        status = STATUS_NO_MEMORY;
    }
    if (status != STATUS_OK)
        freeState(raster, state);
    return done(raster, status);
}

HANDLER_EXPORT int RH_StartDraw(RasterRecord *raster, const GridRect *second, const GridRect *rect, double s,
                                std::int32_t *width)
{
    SceneState *state = stateOf(raster);
    if (!state)
        return raster ? done(raster, STATUS_OUT_OF_RANGE) : 0;
    // `second` is passed on even when null, while a null rect is rejected. The width is written
    // only on success and only when a pointer is given.
    if (!rect)
        return done(raster, STATUS_OUT_OF_RANGE);
    std::int32_t w = 0;
    const std::int32_t status = startDraw(*state, second, *rect, s, w);
    if (status == STATUS_OK && width)
        *width = w;
    return done(raster, status);
}

HANDLER_EXPORT int RH_GetLine(RasterRecord *raster, int row, std::uint8_t **line, std::int16_t *bitOffset)
{
    SceneState *state = stateOf(raster);
    if (!state)
        return raster ? done(raster, STATUS_OUT_OF_RANGE) : 0;
    std::uint8_t *at = nullptr;
    std::int16_t offset = 0;
    const std::int32_t status = getLine(*state, row, at, offset);
    // On failure the caller's line and offset pointers are left untouched.
    if (status == STATUS_OK) {
        if (line)
            *line = at;
        if (bitOffset)
            *bitOffset = offset;
    }
    return done(raster, status);
}

HANDLER_EXPORT int RH_EndDraw(RasterRecord *raster)
{
    SceneState *state = stateOf(raster);
    if (!state)
        return raster ? done(raster, STATUS_OUT_OF_RANGE) : 0;
    // The state stays for later draws; only RH_Close or a new RH_Open frees it.
    endDraw(*state);
    return done(raster, STATUS_OK);
}

HANDLER_EXPORT int RH_Close(RasterRecord *raster)
{
    if (!raster)
        return 0;
    // Closing a record that holds no valid state still succeeds and sets STATUS_OK.
    if (SceneState *state = stateOf(raster))
        freeState(raster, state);
    return done(raster, STATUS_OK);
}

// The status left by the last call on this record; 0 for a null record.
HANDLER_EXPORT int RH_GetLastError(RasterRecord *raster) { return raster ? raster->status : 0; }
