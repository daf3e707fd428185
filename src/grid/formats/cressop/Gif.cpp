// GIF images through giflib: the first image of the file, one palette
// index a byte, lines in the file's order, which for an interlaced image is
// the order of its four passes. Lines are decoded as they come; going back
// starts the file again. A line that fails to decode fails every line after
// it at once, rather than each decoding the file again up to it.
#include "formats/common/FormatLibrary.h"

#include <climits>
#include <cstring>

#include <gif_lib.h>

namespace {

int readBytes(GifFileType *gif, GifByteType *to, int count)
{
    return int(static_cast<ImageStream *>(gif->UserData)->read(to, count));
}

class GifImage : public IffImage {
public:
    explicit GifImage(std::unique_ptr<ImageStream> s) : stream_(std::move(s)) {}
    ~GifImage() override { closeGif(); }

    int openFile(IffRecord &record)
    {
        const int error = start();
        if (error != IFF_OK)
            return error;
        const GifImageDesc &d = gif_->Image;
        const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif_->SColorMap;
        palette.assign(256 * 3, 0);
        if (map && map->Colors) {
            for (int i = 0; i < map->ColorCount && i < 256; ++i) {
                palette[std::size_t(3 * i)] = map->Colors[i].Red;
                palette[std::size_t(3 * i + 1)] = map->Colors[i].Green;
                palette[std::size_t(3 * i + 2)] = map->Colors[i].Blue;
            }
        } else {
            for (int i = 0; i < 256; ++i) // no colour table at all: grey
                std::memset(&palette[std::size_t(3 * i)], i, 3);
        }
        lines = d.Height;
        lineBytes = d.Width;
        record.width = d.Width;
        record.height = d.Height;
        record.kind = IFF_PALETTE;
        record.bitsPerSample = 8;
        record.compression = IFF_RUN_LENGTH;
        record.lineOrder = d.Interlace ? IFF_INTERLACED : IFF_TOP_FIRST;
        return IFF_OK;
    }

    int readLine(int line, std::uint8_t *out) override
    {
        if (line >= failedAt_)
            return IFF_BAD_DATA;
        if (line < current_ || !gif_) {
            const int error = start();
            if (error != IFF_OK)
                return error;
        }
        if (current_ < line)
            skipped_.resize(std::size_t(lineBytes));
        while (current_ <= line) {
            if (DGifGetLine(gif_, current_ == line ? out : skipped_.data(), lineBytes) != GIF_OK) {
                failedAt_ = current_;
                closeGif(); // the next request for an earlier line starts again
                return IFF_BAD_DATA;
            }
            ++current_;
        }
        return IFF_OK;
    }

private:
    // Opens the file from its start and stands before the first image's first line.
    int start()
    {
        closeGif();
        current_ = 0;
        int error = 0;
        if (!stream_->seek(0) || !(gif_ = DGifOpen(stream_.get(), readBytes, &error)))
            return IFF_NOT_FORMAT;
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif_, &type) != GIF_OK)
                return IFF_BAD_DATA;
            if (type == IMAGE_DESC_RECORD_TYPE)
                break;
            if (type != EXTENSION_RECORD_TYPE)
                return IFF_NOT_FORMAT; // no image
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif_, &code, &block) != GIF_OK)
                return IFF_BAD_DATA;
            while (block)
                if (DGifGetExtensionNext(gif_, &block) != GIF_OK)
                    return IFF_BAD_DATA;
        }
        if (DGifGetImageDesc(gif_) != GIF_OK || gif_->Image.Width <= 0 || gif_->Image.Height <= 0)
            return IFF_BAD_DATA;
        if (lines && (gif_->Image.Width != lineBytes || gif_->Image.Height != lines))
            return IFF_BAD_DATA; // the file changed under us
        return IFF_OK;
    }

    void closeGif()
    {
        if (gif_) {
            int error = 0;
            DGifCloseFile(gif_, &error);
            gif_ = nullptr;
        }
    }

    std::unique_ptr<ImageStream> stream_;
    GifFileType *gif_ = nullptr;
    int current_ = 0; // the next line giflib delivers
    int failedAt_ = INT_MAX;
    std::vector<std::uint8_t> skipped_;
};

} // namespace

const FormatLibrary &formatLibrary()
{
    static const FormatLibrary library {openImageOf<GifImage>, nullptr};
    return library;
}
