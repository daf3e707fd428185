// Rows a second of a large JPEG and a large TIFF (LZW and uncompressed)
// delivered through the image raster handler (RH_Open, RH_StartDraw and
// RH_GetLine over the whole image, the loader and the format library below
// it), against decoding the same files directly with libjpeg-turbo and
// libtiff, row by row into one buffer. The files are made with
// ImageMagick's convert from a picture drawn here.
//   image_bench [runs]
#include "GridRecords.h"
#include "platform/Module.h"

#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// HEIGHT is also the row count in every rows-a-second figure printed below.
constexpr int WIDTH = 6000, HEIGHT = 4000;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Sorts a copy and returns the element at index size/2; runs is at least 1, so the vector is never
// empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool shell(const std::string &command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

// Every row through the handler; the checksum keeps the reads honest.
bool throughHandler(const platform::Module &handler, const std::string &file, unsigned &checksum)
{
    auto open = handler.function<int (*)(RasterRecord *, const char *, std::int32_t)>("RH_Open");
    auto close = handler.function<RH_CloseFn>("RH_Close");
    auto startDraw = handler.function<RH_StartDrawFn>("RH_StartDraw");
    auto getLine = handler.function<RH_GetLineFn>("RH_GetLine");
    auto endDraw = handler.function<RH_EndDrawFn>("RH_EndDraw");
    RasterRecord raster {};
    // Fails when RH_Open is not found or does not return 1.
    if (!open || open(&raster, file.c_str(), 0) != 1)
        return false;
    const GridRect span {0, 0, raster.width, raster.height};
    // The row loop stops at the first RH_GetLine that does not return 1, and that failure becomes
    // the result.
    bool ok = startDraw(&raster, nullptr, &span, 0, nullptr) == 1;
    for (int row = 0; ok && row < raster.height; ++row) {
        std::uint8_t *line = nullptr;
        std::int16_t offset = 0;
        ok = getLine(&raster, row, &line, &offset) == 1;
        if (ok)
            checksum += line[row % raster.width];
    }
    // Drawing is ended and the raster closed even after a failed row.
    endDraw(&raster);
    close(&raster);
    return ok;
}

bool withLibjpeg(const std::string &file, unsigned &checksum)
{
    FILE *f = std::fopen(file.c_str(), "rb");
    if (!f)
        return false;
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    // The standard libjpeg error manager is used; no recovery point is set.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    // Set after the header is read and before decompression starts, so every row comes out as RGB.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::vector<std::uint8_t> row(std::size_t(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW r = row.data();
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const int at = int(info.output_scanline);
        jpeg_read_scanlines(&info, &r, 1);
        checksum += row[std::size_t(at % WIDTH)];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return true;
}

bool withLibtiff(const std::string &file, unsigned &checksum)
{
    TIFF *tif = TIFFOpen(file.c_str(), "r");
    if (!tif)
        return false;
    std::uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // One row buffer, sized by libtiff for a single scanline of this file.
    std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(tif)));
    for (std::uint32_t r = 0; r < height; ++r) {
        // Reading stops at the first row libtiff fails on.
        if (TIFFReadScanline(tif, row.data(), r, 0) < 0)
            break;
        // Since HEIGHT is below WIDTH, r % WIDTH is r itself, the same byte the handler path
        // samples.
        checksum += row[r % WIDTH];
    }
    TIFFClose(tif);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // At least one run, five by default.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char folderTemplate[] = "/tmp/image-bench-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    {
        std::ofstream ppm(folder + "/picture.ppm", std::ios::binary);
        // A binary PPM: the P6 header, then WIDTH * 3 bytes a row.
        ppm << "P6\n" << WIDTH << " " << HEIGHT << "\n255\n";
        std::vector<char> row(std::size_t(WIDTH) * 3);
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                // The three channels differ by pattern; e.g. x=3000, y=0 gives red 3000*255/6000 =
                // 127, green 0 and blue 0 ^ (3000 & 31) = 24.
                row[std::size_t(3 * x)] = char((x * 255 / WIDTH + (y / 40) * 16) & 255);
                row[std::size_t(3 * x + 1)] = char(((x / 50 + y / 30) % 2) * 200 + (x * y) % 55);
                row[std::size_t(3 * x + 2)] = char((y * 255 / HEIGHT) ^ (x & 31));
            }
            ppm.write(row.data(), std::streamsize(row.size()));
        }
    }
    // One entry a format: the printed name, the file name, the convert options, the direct decoder
    // and the name of its library.
    const struct {
        const char *name, *file, *convert;
        bool (*direct)(const std::string &, unsigned &);
        const char *library;
    } images[] = {
        {"JPEG, quality 90", "picture.jpg", "-quality 90", withLibjpeg, "libjpeg-turbo"},
        {"TIFF, LZW", "picture-lzw.tif", "-compress LZW", withLibtiff, "libtiff"},
        {"TIFF, uncompressed", "picture.tif", "-compress None", withLibtiff, "libtiff"},
    };
    // The handler is loaded once and shared by every format and run.
    platform::Module handler(std::string(BENCH_BIN) + "/rostevin.rhv");
    if (!handler.isOpen()) {
        std::fprintf(stderr, "image_bench: %s\n", handler.error().c_str());
        return 1;
    }
    std::printf("%d x %d RGB, every row (median of %d runs)\n", WIDTH, HEIGHT, runs);
    for (const auto &image : images) {
        const std::string file = folder + "/" + image.file;
        // Each file is made from the same PPM before any timing starts.
        if (!shell(std::string("convert ") + folder + "/picture.ppm " + image.convert + " " + file)) {
            std::fprintf(stderr, "image_bench: convert failed (is imagemagick installed?)\n");
            return 1;
        }
        std::vector<double> ours, direct;
        // Both sums run over every run of this format, so they stay comparable only because both
        // paths run the same number of times.
        unsigned oursSum = 0, directSum = 0;
        for (int i = 0; i < runs; ++i) {
            auto t = Clock::now();
            if (!throughHandler(handler, file, oursSum)) {
                std::fprintf(stderr, "image_bench: the handler does not read %s\n", file.c_str());
                return 1;
            }
            ours.push_back(seconds(t));
            t = Clock::now();
            image.direct(file, directSum);
            direct.push_back(seconds(t));
        }
        const double o = median(ours), d = median(direct);
        std::printf("%s\n", image.name);
        // Rows a second = HEIGHT / median seconds; e.g. a median of 0.2 s gives 20000 rows/s.
        std::printf("  through the handler   %8.1f ms  %10.0f rows/s\n", o * 1e3, HEIGHT / o);
        std::printf("  %-20s  %8.1f ms  %10.0f rows/s\n", image.library, d * 1e3, HEIGHT / d);
        // The 1.15 goal is only printed; a checksum mismatch adds a note but does not change the
        // exit status.
        std::printf("  overhead ratio        %8.3f   (goal <= 1.15)%s\n", o / d,
                    oursSum == directSum ? "" : "  CHECKSUMS DIFFER");
    }
    shell("rm -rf " + folder);
    return 0;
}
