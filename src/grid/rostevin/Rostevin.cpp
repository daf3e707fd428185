// The map engine's raster handler for ordinary image files. It reads no
// format itself: the image file library loader identifies each file and
// loads its format library, and the handler turns the lines that library
// delivers into the raster's pixel kinds, for any rectangle, whether the
// file stores its rows top first, bottom first or interlaced.
#include "rostevin/RostevinState.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#define HANDLER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

RostevinState *stateOf(RasterRecord *raster)
{
    auto *st = raster ? static_cast<RostevinState *>(raster->state) : nullptr;
    return st && st->magic == STATE_LIVE ? st : nullptr;
}

int fail(RasterRecord *raster, int status)
{
    if (raster)
        raster->status = status;
    return 0;
}

int succeed(RasterRecord *raster)
{
    raster->status = STATUS_OK;
    return 1;
}

// Ends a draw: frees its buffers and closes the image; false when the
// library reports a failure closing it.
bool endDraw(RostevinState &st)
{
    const bool wasOpen = st.imageOpen;
    releaseDraw(st);
    st.imageOpen = false;
    const LoaderBinding *f = loader();
    return !wasOpen || !f || f->HifflClose(&st.iff) == IFF_OK;
}

// Releases everything the state holds, and the state.
void destroy(RasterRecord *raster, RostevinState *st)
{
    if (st->drawing)
        endDraw(*st);
    closeImage(*st);
    const LoaderBinding *f = loader();
    if (st->libraryLoaded && f)
        f->HifflUnloadIffLib(&st->iff);
    freePalette(raster);
    st->magic = STATE_FREED;
    delete st;
    raster->state = nullptr;
}

// Identifies the file and loads its format library into `st`: a status.
int loadLibrary(RostevinState &st)
{
    const LoaderBinding *f = loader();
    if (!f)
        return STATUS_LOADER;
    const char *library = nullptr;
    if (f->HifflIdentify(st.fileName.c_str(), 1, &library) != IFF_OK || !library)
        return STATUS_LOADER;
    st.iff.libraryName = library;
    if (f->HifflLoadIffLib(&st.iff) != IFF_OK)
        return STATUS_LOADER;
    st.libraryLoaded = true;
    return STATUS_OK;
}

} // namespace

HANDLER_EXPORT int RH_Identify(HandlerInfo *info)
{
    if (!info)
        return 0;
    *info = HandlerInfo {};
    info->version = HANDLER_VERSION;
    std::snprintf(info->name, sizeof info->name, "ROSTEVIN.RHV");
    std::snprintf(info->description, sizeof info->description, "Multi-Format (Rostevin) Format Handler");
    static const char *const EXTENSIONS[] = {"bmp", "tif", "gif", "tga", "jpg", "pcx"};
    for (const char *e : EXTENSIONS)
        std::snprintf(info->extensions[info->extensionCount++], 4, "%s", e);
    return 1;
}

HANDLER_EXPORT int RH_IsFormat(const char *fileName)
{
    if (!fileName || !*fileName || !loader())
        return 0;
    auto *st = new (std::nothrow) RostevinState;
    if (!st)
        return 0;
    bool ok = false;
    try {
        st->fileName = fileName;
        if (loadLibrary(*st) == STATUS_OK && openImage(*st) == STATUS_OK) {
            RasterRecord scratch {};
            ok = FillRaster(&scratch, *st);
            freePalette(&scratch);
        }
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    RasterRecord owner {};
    destroy(&owner, st);
    return ok;
}

HANDLER_EXPORT int RH_Open(RasterRecord *raster, const char *fileName, std::int32_t)
{
    if (!raster)
        return 0;
    raster->memoryHeld = 0;
    if (RostevinState *old = stateOf(raster))
        destroy(raster, old); // opened again without a close
    if (!fileName || !*fileName)
        return fail(raster, STATUS_LOADER);
    auto *st = new (std::nothrow) RostevinState;
    if (!st)
        return fail(raster, STATUS_NO_MEMORY);
    raster->state = st;
    int status = STATUS_OK;
    try {
        st->fileName = fileName;
        status = loadLibrary(*st);
        if (status == STATUS_OK)
            status = openImage(*st);
    } catch (const std::bad_alloc &) {
        status = STATUS_NO_MEMORY;
    }
    if (status == STATUS_OK) {
        std::snprintf(raster->fileName, sizeof raster->fileName, "%s", fileName);
        if (!FillRaster(raster, *st) || !chooseLineFunction(*st))
            status = STATUS_UNSUPPORTED;
    }
    if (status != STATUS_OK) {
        destroy(raster, st);
        return fail(raster, status);
    }
    closeImage(*st); // the format library stays loaded until the close
    return succeed(raster);
}

HANDLER_EXPORT int RH_StartDraw(RasterRecord *raster, const GridRect *, const GridRect *span, double s,
                                std::int32_t *width)
{
    RostevinState *st = stateOf(raster);
    if (!st || !span)
        return fail(raster, STATUS_UNSUPPORTED);
    if (width)
        *width = std::int32_t(std::int64_t(span->right) - span->left);
    const int w = st->iff.width, h = st->iff.height;
    if (span->left < 0 || span->left > span->right || span->right > w || span->top < 0 || span->top > span->bottom ||
        span->bottom > h)
        return fail(raster, STATUS_OUTSIDE);
    if (st->drawing)
        endDraw(*st); // a draw never ended
    const int opened = openImage(*st);
    if (opened != STATUS_OK)
        return fail(raster, opened);

    // The line buffer takes the library's line, and at least what the line
    // function reads from it.
    const LoaderBinding *f = loader();
    std::uint16_t libraryBytes = 0;
    const std::int64_t needed = (std::int64_t(w) * st->line.factor * st->bits + 7) / 8;
    st->lineBufferBytes = needed;
    if (f->HifflControl(&st->iff, IFF_LINE_BYTES, 0, 0, &libraryBytes) == IFF_OK && libraryBytes > 0)
        st->lineBufferBytes = std::max<std::int64_t>(needed, libraryBytes);
    st->lineBuffer = static_cast<std::uint8_t *>(std::malloc(std::size_t(st->lineBufferBytes)));

    // An output row holds what the conversion writes into it: for one bit
    // a pixel, the bytes from the one that holds the left column.
    const std::int64_t columns = span->right - span->left;
    switch (st->line.conversion) {
    case Conversion::Bits:
        st->rowBytes = (span->left % 8 + columns + 7) / 8;
        break;
    case Conversion::Bytes:
    case Conversion::Nibbles:
        st->rowBytes = columns;
        break;
    default:
        st->rowBytes = 3 * columns;
    }
    st->output = static_cast<std::uint8_t *>(std::malloc(std::size_t(std::max<std::int64_t>(st->rowBytes, 1))));
    if (!st->lineBuffer || !st->output) {
        endDraw(*st);
        return fail(raster, STATUS_NO_MEMORY);
    }
    st->left = span->left;
    st->right = span->right;
    st->top = span->top;
    st->bottom = span->bottom;
    st->s = s;
    st->firstRow = INT_MAX;
    st->failedLine = INT_MAX;
    st->drawing = true;
    return succeed(raster);
}

HANDLER_EXPORT int RH_GetLine(RasterRecord *raster, int row, std::uint8_t **line, std::int16_t *bitOffset)
{
    RostevinState *st = stateOf(raster);
    if (!st || !st->drawing)
        return fail(raster, STATUS_UNSUPPORTED);
    if (row < st->top || row >= st->bottom)
        return fail(raster, STATUS_OUTSIDE);
    if (row != st->lastRow) {
        std::uint8_t *address = nullptr;
        std::int16_t offset = 0;
        // An image a failed line left closed is opened again.
        if (!st->imageOpen && openImage(*st) == STATUS_OK)
            st->lastRow = -5;
        if (!st->imageOpen || !deliverLine(*st, row, address, offset)) {
            st->lastRow = -5; // the library's position is unknown: the next line seeks
            return fail(raster, STATUS_UNSUPPORTED);
        }
        st->lastRow = row;
        st->lastLine = address;
        st->lastBitOffset = offset;
    }
    if (line)
        *line = st->lastLine;
    if (bitOffset)
        *bitOffset = st->lastBitOffset;
    return succeed(raster);
}

HANDLER_EXPORT int RH_EndDraw(RasterRecord *raster)
{
    RostevinState *st = stateOf(raster);
    if (!st)
        return fail(raster, STATUS_UNSUPPORTED);
    return endDraw(*st) ? succeed(raster) : fail(raster, STATUS_UNSUPPORTED);
}

HANDLER_EXPORT int RH_Close(RasterRecord *raster)
{
    if (!raster)
        return 0;
    if (RostevinState *st = stateOf(raster))
        destroy(raster, st);
    return succeed(raster);
}

HANDLER_EXPORT int RH_GetLastError(RasterRecord *raster) { return raster ? raster->status : 0; }
