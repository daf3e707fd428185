/*
 * Implements the exported functions of a format library over a fixed table of open images. IFFOpen
 * checks the mode, takes the first free slot, opens an ImageStream, hands it to the module's
 * formatLibrary().open and returns the slot's index as the handle. IFFGetLine and IFFPutLine move
 * lines through moveLines, which keeps each image's next line and records a failure as the slot's
 * last error; IFFSeek moves that cursor, for readers only. IFFControl answers the shared codes
 * itself and passes others to the image, and IFFClose calls finish and empties the slot.
 * SequentialImage::readLine serves lines in any order from a forward-only decoder by going back to
 * remembered line starts.
 */
#include "formats/common/FormatLibrary.h"

#include <algorithm>
#include <cstring>
#include <new>

#define LIBRARY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A slot of the handle table; a slot whose image is null is free, which is how IFFOpen finds one
// and how imageOf rejects a handle.
struct OpenImage {
    std::unique_ptr<IffImage> image;
    int next = 0; // the next line to read or write
    // Set only by fail() and read back through IFF_LAST_ERROR; a call that succeeds leaves it as
    // it was.
    int lastError = IFF_OK;
    // True for an image opened with IFF_CREATE; moveLines refuses a read of a writing image and a
    // write of a reading one, and IFFSeek refuses writers.
    bool writing = false;
};

OpenImage images[IFF_MAX_IMAGES];

OpenImage *imageOf(int handle)
{
    // Null for a handle outside the table or for a free slot, so each exported function can answer
    // IFF_BAD_HANDLE before touching an image.
    return handle >= 0 && handle < IFF_MAX_IMAGES && images[handle].image ? &images[handle] : nullptr;
}

int fail(OpenImage &open, int error)
{
    open.lastError = error;
    return error;
}

} // namespace

int SequentialImage::readLine(int line, std::uint8_t *out)
{
    if (line < current_) {
        const std::size_t k = std::size_t(line / stride_);
        if (!stream->seek(starts_[k].position))
            return IFF_BAD_DATA;
        state = starts_[k];
        current_ = int(k) * stride_;
    }
    // skipped_ receives lines decoded only to be passed over; it is grown only when some line must
    // actually be skipped.
    if (current_ < line && skipped_.size() < std::size_t(lineBytes))
        skipped_.resize(std::size_t(lineBytes));
    while (current_ <= line) {
        // A start is recorded the first time the decoder reaches each stride_-th line; the size
        // check stops a second record when that line is decoded again after going back.
        if (current_ % stride_ == 0 && std::size_t(current_ / stride_) == starts_.size()) {
            state.position = stream->tell();
            starts_.push_back(state);
            if (starts_.size() == MAX_STARTS) {
                for (std::size_t i = 0; i < MAX_STARTS / 2; ++i)
                    starts_[i] = starts_[2 * i];
                starts_.resize(MAX_STARTS / 2);
                stride_ *= 2;
            }
        }
        // Where this line began, for going back after a failure.
        State before = state;
        before.position = stream->tell();
        const int error = decodeLine(current_ == line ? out : skipped_.data());
        if (error != IFF_OK) {
            // Putting back both the stream and the state lets a later call try this line again
            // from its beginning rather than from a half-decoded point.
            stream->seek(before.position);
            state = before;
            return error;
        }
        ++current_;
    }
    return IFF_OK;
}

void SequentialImage::restartAt(std::int64_t position)
{
    starts_.clear();
    stride_ = 1;
    current_ = 0;
    state = State {};
    stream->seek(position);
}

// Returns a handle from 0 up, or a negated IffError; the record is read for a create and filled
// for a read.
LIBRARY_EXPORT int IFFOpen(const void *source, int mode, IffRecord *record)
{
    if (!source || !record)
        return -IFF_NO_SOURCE;
    const int kind = mode & IFF_MODE_KIND;
    const bool creating = kind == IFF_CREATE;
    const auto writes = formatLibrary().writes;
    // A create is refused before the stream is opened when the library has no writes function or
    // declines the record, so no file is touched.
    if ((kind != IFF_READ && kind != IFF_READ_AGAIN && !creating) || (creating && (!writes || !writes(*record))))
        return -IFF_UNSUPPORTED;
    int handle = 0;
    while (handle < IFF_MAX_IMAGES && images[handle].image)
        ++handle;
    if (handle == IFF_MAX_IMAGES)
        return -IFF_TOO_MANY;
    auto stream = std::unique_ptr<ImageStream>(new (std::nothrow) ImageStream);
    if (!stream)
        return -IFF_NO_MEMORY;
    if (!stream->open(source, (mode & IFF_THROUGH_IO) != 0, creating))
        return -IFF_NO_SOURCE;
    // A reader's record starts as top-first; a format storing lines otherwise sets its own order.
    if (!creating)
        record->lineOrder = IFF_TOP_FIRST;
    int error = IFF_OK;
    std::unique_ptr<IffImage> image;
    try {
        image = formatLibrary().open(std::move(stream), kind, *record, error);
    } catch (const std::bad_alloc &) {
        image.reset();
        error = IFF_NO_MEMORY;
    }
    if (!image)
        return -(error != IFF_OK ? error : IFF_NOT_FORMAT);
    // These sizes are known only once the format has read its header; a refused image is released
    // here along with its stream.
    if (image->lineBytes <= 0 || image->lineBytes > MAX_LINE_BYTES || image->lines <= 0)
        return -IFF_UNSUPPORTED;
    // A palette never holds more entries than the pixels can index, so a
    // caller's table of 2^bits entries always takes it.
    if ((record->kind == IFF_BILEVEL || record->kind == IFF_GREY || record->kind == IFF_PALETTE) &&
        record->bitsPerSample >= 1 && record->bitsPerSample <= 8)
        image->palette.resize(std::min(image->palette.size(), std::size_t(3) << record->bitsPerSample));
    // The slot is filled only after every check above has passed, so any failure leaves it free.
    images[handle] = OpenImage {std::move(image), 0, IFF_OK, creating};
    return handle;
}

LIBRARY_EXPORT int IFFClose(int handle)
{
    OpenImage *open = imageOf(handle);
    if (!open)
        return IFF_BAD_HANDLE;
    int result = IFF_OK;
    try {
        // The slot is emptied even when finish fails, so a failed close still frees the handle.
        result = open->image->finish();
    } catch (const std::bad_alloc &) {
        result = IFF_NO_MEMORY;
    }
    *open = OpenImage {};
    return result;
}

// Reads or writes `count` lines in order, one at a time through `move`.
template <typename Move> int moveLines(int handle, int count, const void *buffer, bool writing, Move move)
{
    OpenImage *open = imageOf(handle);
    if (!open)
        return IFF_BAD_HANDLE;
    if (open->writing != writing)
        return fail(*open, IFF_UNSUPPORTED);
    // The whole request must fit in the lines left after next, or nothing moves; a count of 0 with
    // a null buffer is accepted.
    if (count < 0 || (!buffer && count > 0) || count > open->image->lines - open->next)
        return fail(*open, IFF_BAD_LINE);
    const std::size_t lineBytes = std::size_t(open->image->lineBytes);
    try {
        for (int i = 0; i < count; ++i) {
            // next advances only after a line succeeds, so after a failure it names the failed
            // line and the lines before it stay delivered.
            const int error = move(*open->image, open->next, std::size_t(i) * lineBytes);
            if (error != IFF_OK)
                return fail(*open, error);
            ++open->next;
        }
    } catch (const std::bad_alloc &) {
        return fail(*open, IFF_NO_MEMORY);
    }
    return IFF_OK;
}

// The buffer holds count lines back to back, each lineBytes long; the last argument is not used.
LIBRARY_EXPORT int IFFGetLine(int handle, int count, void *buffer, int)
{
    auto *out = static_cast<std::uint8_t *>(buffer);
    return moveLines(handle, count, buffer, false,
                     [&](IffImage &image, int line, std::size_t at) { return image.readLine(line, out + at); });
}

LIBRARY_EXPORT int IFFPutLine(int handle, int count, const void *buffer, int)
{
    const auto *in = static_cast<const std::uint8_t *>(buffer);
    // writeLine takes no line number, since a writer's lines always follow next in order.
    return moveLines(handle, count, buffer, true,
                     [&](IffImage &image, int, std::size_t at) { return image.writeLine(in + at); });
}

LIBRARY_EXPORT int IFFSeek(int handle, int line)
{
    OpenImage *open = imageOf(handle);
    if (!open)
        return IFF_BAD_HANDLE;
    if (open->writing)
        return fail(*open, IFF_UNSUPPORTED); // lines are written in order
    if (line < 0 || line >= open->image->lines)
        return fail(*open, IFF_BAD_LINE);
    // Only the cursor moves; the image's readLine does the work of reaching that line when it is
    // next read.
    open->next = line;
    return IFF_OK;
}

LIBRARY_EXPORT int IFFControl(int handle, int code, int value, int, void *out)
{
    OpenImage *open = imageOf(handle);
    if (!open)
        return IFF_BAD_HANDLE;
    IffImage &image = *open->image;
    // Masking off IFF_PALETTE_LENGTH maps both palette forms to IFF_PALETTE_GET, so each needs
    // out.
    const bool needsOut =
        code == IFF_LAST_ERROR || code == IFF_LINE_BYTES || (code & ~IFF_PALETTE_LENGTH) == IFF_PALETTE_GET;
    if (needsOut && !out)
        return fail(*open, IFF_UNSUPPORTED);
    switch (code) {
    case IFF_LAST_ERROR:
        *static_cast<std::int32_t *>(out) = open->lastError;
        return IFF_OK;
    case IFF_LINE_BYTES: {
        // The line size is delivered as 16 bits, so a wider line is refused rather than cut short.
        if (image.lineBytes > 0xFFFF)
            return fail(*open, IFF_UNSUPPORTED);
        const auto bytes = std::uint16_t(image.lineBytes);
        std::memcpy(out, &bytes, sizeof bytes);
        return IFF_OK;
    }
    case IFF_PALETTE_GET:
    case IFF_PALETTE_GET | IFF_PALETTE_LENGTH:
        if (image.palette.empty())
            return IFF_UNSUPPORTED; // no palette: an answer, not a fault
        if (code & IFF_PALETTE_LENGTH) {
            // The length is in bytes, three per entry.
            const auto bytes = std::uint16_t(image.palette.size());
            std::memcpy(out, &bytes, sizeof bytes);
        } else {
            std::memcpy(out, image.palette.data(), image.palette.size());
        }
        return IFF_OK;
    case IFF_LINE_LAYOUT:
        // Only layout 0 is accepted.
        return value == 0 ? IFF_OK : fail(*open, IFF_UNSUPPORTED);
    default: {
        int result = IFF_UNSUPPORTED;
        try {
            result = image.control(code, value, out);
        } catch (const std::bad_alloc &) {
            result = IFF_NO_MEMORY;
        }
        // A newly selected page is read from its first line.
        if (result == IFF_OK && code == IFF_PAGE_SELECT)
            open->next = 0;
        return result == IFF_OK ? IFF_OK : fail(*open, result);
    }
    }
}
