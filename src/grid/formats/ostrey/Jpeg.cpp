// JPEG images through libjpeg-turbo: grey images as 8-bit grey, colour ones
// as red, green, blue. Lines come in order; going back starts the
// decompression again, going forward skips lines without colour-converting
// them. A file that ends early fails every line decoded after its end.
#include "formats/common/FormatLibrary.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

constexpr std::size_t SOURCE_BUFFER = 65536;
constexpr long MAX_MEMORY = 512L << 20;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void errorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1); }
void silent(j_common_ptr) {}

struct Source {
    jpeg_source_mgr pub;
    ImageStream *stream;
    std::vector<std::uint8_t> buffer;
    bool ended; // the file ran out and an end marker was made up
};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info)
{
    auto *s = reinterpret_cast<Source *>(info->src);
    std::int64_t n = s->stream->read(s->buffer.data(), std::int64_t(s->buffer.size()));
    if (n <= 0) {
        static const JOCTET END[2] = {0xFF, JPEG_EOI};
        s->ended = true;
        std::memcpy(s->buffer.data(), END, 2);
        n = 2;
    }
    s->pub.next_input_byte = s->buffer.data();
    s->pub.bytes_in_buffer = std::size_t(n);
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count)
{
    auto *s = reinterpret_cast<Source *>(info->src);
    if (count <= 0)
        return;
    if (std::size_t(count) <= s->pub.bytes_in_buffer) {
        s->pub.next_input_byte += count;
        s->pub.bytes_in_buffer -= std::size_t(count);
        return;
    }
    const std::int64_t beyond = count - std::int64_t(s->pub.bytes_in_buffer);
    s->pub.bytes_in_buffer = 0;
    if (!s->stream->seek(s->stream->tell() + beyond))
        s->ended = true;
}

void termSource(j_decompress_ptr) {}

class JpegImage : public IffImage {
public:
    explicit JpegImage(std::unique_ptr<ImageStream> s) : stream_(std::move(s))
    {
        info_.err = jpeg_std_error(&errors_.pub);
        errors_.pub.error_exit = errorExit;
        errors_.pub.output_message = silent;
        source_.pub.init_source = initSource;
        source_.pub.fill_input_buffer = fillInput;
        source_.pub.skip_input_data = skipInput;
        source_.pub.resync_to_restart = jpeg_resync_to_restart;
        source_.pub.term_source = termSource;
        source_.stream = stream_.get();
        source_.buffer.resize(SOURCE_BUFFER);
    }

    ~JpegImage() override
    {
        if (created_)
            jpeg_destroy_decompress(&info_);
    }

    int openFile(IffRecord &record)
    {
        if (setjmp(errors_.jump))
            return IFF_NOT_FORMAT;
        jpeg_create_decompress(&info_);
        created_ = true;
        // Whole-image buffers (progressive files) beyond this fail the open
        // instead of taking what a damaged header asks for.
        info_.mem->max_memory_to_use = MAX_MEMORY;
        info_.src = &source_.pub;
        const int started = start();
        if (started != IFF_OK)
            return started;
        lines = int(info_.output_height);
        lineBytes = int(info_.output_width) * info_.output_components;
        record.width = int(info_.output_width);
        record.height = lines;
        record.kind = info_.output_components == 1 ? IFF_GREY : IFF_RGB;
        record.bitsPerSample = 8;
        record.compression = IFF_UNCOMPRESSED;
        record.lineOrder = IFF_TOP_FIRST;
        return IFF_OK;
    }

    int readLine(int line, std::uint8_t *out) override
    {
        if (setjmp(errors_.jump)) {
            broken_ = true; // decoding starts again at the next request
            return IFF_BAD_DATA;
        }
        if (broken_ || line < int(info_.output_scanline)) {
            jpeg_abort_decompress(&info_);
            broken_ = false;
            const int restarted = start();
            if (restarted != IFF_OK)
                return restarted;
        }
        if (line > int(info_.output_scanline))
            jpeg_skip_scanlines(&info_, JDIMENSION(line) - info_.output_scanline);
        JSAMPROW row = out;
        if (jpeg_read_scanlines(&info_, &row, 1) != 1 || source_.ended)
            return IFF_BAD_DATA;
        return IFF_OK;
    }

private:
    // Reads the header from the file's start and starts decompressing. The
    // caller has set the jump.
    int start()
    {
        if (!stream_->seek(0))
            return IFF_BAD_DATA;
        source_.pub.next_input_byte = nullptr;
        source_.pub.bytes_in_buffer = 0;
        source_.ended = false;
        if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK)
            return IFF_NOT_FORMAT;
        switch (info_.jpeg_color_space) {
        case JCS_GRAYSCALE:
            info_.out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_YCbCr:
        case JCS_RGB:
            info_.out_color_space = JCS_RGB;
            break;
        default:
            return IFF_UNSUPPORTED; // CMYK and YCCK
        }
        jpeg_start_decompress(&info_);
        if (lines &&
            (int(info_.output_height) != lines || int(info_.output_width) * info_.output_components != lineBytes))
            return IFF_BAD_DATA; // the file changed under us
        return IFF_OK;
    }

    std::unique_ptr<ImageStream> stream_;
    jpeg_decompress_struct info_ {};
    ErrorManager errors_ {};
    Source source_ {};
    bool created_ = false, broken_ = false;
};

} // namespace

const FormatLibrary &formatLibrary()
{
    static const FormatLibrary library {openImageOf<JpegImage>, nullptr};
    return library;
}
