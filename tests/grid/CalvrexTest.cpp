// The image file library loader through its exports: identification, the
// library table, forwarding to a record's own library, memory files, and
// PCX written through it and read back by it and by the reference tools.
#include "ImageSupport.h"

#include <climits>
#include <cstdlib>

namespace {

class Loading : public ::testing::Test {
protected:
    ImageFolder folder;
    Loader &iff = folder.iff;

    int loaded() const { return iff.table(nullptr); }
    int capacity() const
    {
        std::int32_t c = -1;
        iff.table(&c);
        return c;
    }
};

IffRecord recordOf(const char *library, int width = 0, int height = 0, int kind = 0, int bits = 0)
{
    IffRecord r {};
    r.libraryName = library;
    r.width = width;
    r.height = height;
    r.kind = kind;
    r.bitsPerSample = bits;
    return r;
}

QByteArray head(std::initializer_list<int> bytes, std::initializer_list<std::pair<int, int>> at = {})
{
    QByteArray h(20, '\0');
    int i = 0;
    for (int b : bytes)
        h[i++] = char(b);
    for (const auto &[position, value] : at)
        h[position] = char(value);
    return h;
}

TEST_F(Loading, FirstBytesNameTheLibrary)
{
    const struct {
        const char *what;
        QByteArray bytes;
        const char *library; // null: no library knows it
    } cases[] = {
        {"TIFF, Intel order", head({'I', 'I', 0x2A, 0}), "ardwell.so"},
        {"TIFF, Motorola order", head({'M', 'M', 0, 0x2A}), "ardwell.so"},
        {"GIF", head({'G', 'I', 'F', '8', '9', 'a'}), "cressop.so"},
        {"PCX 10 5 1 8", head({10, 5, 1, 8}), "umbrast.so"},
        {"PCX whose second byte is 6", head({10, 6, 1, 8}), nullptr},
        {"PCX of 17 bits", head({10, 5, 1, 17}), nullptr},
        {"multi-page PCX", head({0xB1, 0x68, 0xDE, 0x3A}), "umbrast.so"},
        {"BMP", head({'B', 'M'}), "halvorne.so"},
        {"OS/2 bitmap array", head({'B', 'A'}), "halvorne.so"},
        {"JPEG", head({0xFF, 0xD8, 0xFF, 0xE0}), "ostrey.so"},
        {"JPEG quantisation first", head({0xFF, 0xD8, 0xFF, 0xDB}), "ostrey.so"},
        {"JPEG marker without its top bits", head({0xFF, 0xD8, 0xFF, 0x10}), nullptr},
        {"TGA colour-mapped, 24-bit entries", head({0, 1, 1, 0, 0, 0, 1, 24}, {{16, 8}}), "wendimar.so"},
        {"TGA colour-mapped, 8-bit entries", head({0, 1, 1, 0, 0, 0, 1, 8}, {{16, 8}}), nullptr},
        {"TGA true colour", head({0, 0, 2}, {{16, 24}}), "wendimar.so"},
        {"TGA grey run-length", head({0, 0, 11}, {{16, 8}}), "wendimar.so"},
        {"TGA true colour with a map length", head({0, 0, 2, 0, 0, 1}, {{16, 24}}), nullptr},
        {"TGA of 33 bits", head({0, 0, 2}, {{16, 33}}), nullptr},
        {"TGA of type 4", head({0, 0, 4}, {{16, 8}}), nullptr},
        // Both PCX and colour-mapped TGA: the earlier test wins.
        {"PCX that is also TGA", head({10, 1, 1, 0, 0, 0, 1, 24}, {{16, 8}}), "umbrast.so"},
        {"text", QByteArray("just some plain text"), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // By name ...
        writeAll(folder.path("head"), c.bytes);
        const char *library = "unset";
        EXPECT_EQ(iff.identify(folder.file("head").c_str(), 1, &library), IFF_OK);
        EXPECT_STREQ(library, c.library);
        // ... and from memory, through the loader's own memory files.
        MemoryFile memory {0, 0, std::uint32_t(c.bytes.size()),
                           reinterpret_cast<std::uint8_t *>(const_cast<char *>(c.bytes.constData()))};
        IffIo io {};
        io.memory = &memory;
        library = "unset";
        EXPECT_EQ(iff.identify(&io, 0, &library), IFF_OK);
        EXPECT_STREQ(library, c.library);
        EXPECT_EQ(io.read, iff.dmRead);
    }
}

TEST_F(Loading, SourcesThatCannotBeIdentified)
{
    writeAll(folder.path("short"), QByteArray(19, 'G'));
    writeAll(folder.path("twenty"), QByteArray("GIF89a") + QByteArray(14, '\0'));
    const char *library = "unset";
    EXPECT_EQ(iff.identify(folder.file("short").c_str(), 1, &library), IFF_SHORT_HEAD);
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(iff.identify(folder.file("twenty").c_str(), 1, &library), IFF_OK);
    EXPECT_STREQ(library, "cressop.so");
    library = "unset";
    EXPECT_EQ(iff.identify("", 1, &library), IFF_NO_SOURCE);
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(iff.identify(nullptr, 1, &library), IFF_NO_SOURCE);
    EXPECT_EQ(iff.identify(folder.file("missing").c_str(), 1, &library), IFF_NO_SOURCE);
    // A memory file of 19 bytes, and file functions that cannot open.
    std::uint8_t bytes[19] = {'G', 'I', 'F', '8'};
    MemoryFile memory {0, 0, 19, bytes};
    IffIo io {};
    io.memory = &memory;
    EXPECT_EQ(iff.identify(&io, 0, &library), IFF_SHORT_HEAD);
    IffIo refusing {[](IffIo *, int, int) { return -1; }, iff.dmClose, iff.dmRead, iff.dmWrite, iff.dmSeek, &memory};
    EXPECT_EQ(iff.identify(&refusing, 0, &library), IFF_NO_SOURCE);
}

// A file named to the loader, a format library or the handler must be a
// regular file of at most 4 GiB: a pipe is not waited for, neither to read
// nor to write; a device is not read; a folder is refused.
TEST_F(Loading, NamedFilesMustBeRegular)
{
    ASSERT_TRUE(run(QString("convert -size 8x6 gradient: bmp3:'%1'").arg(folder.path("small.bmp"))));
    const QByteArray bmp = readAll(folder.path("small.bmp"));
    const struct {
        const char *what;
        StandIn kind;
    } cases[] = {
        {"pipe", StandIn::Pipe},
        {"device", StandIn::Device},
        {"folder", StandIn::Folder},
        {"a bitmap past 4 GiB", StandIn::Large},
    };
    const std::string file = folder.file("named.bmp");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        placeStandIn(folder.path("named.bmp"), c.kind, bmp, (qint64(4) << 30) + 1);
        const char *library = "unset";
        EXPECT_EQ(iff.identify(file.c_str(), 1, &library), IFF_NO_SOURCE);
        for (const char *name : FORMAT_LIBRARIES) {
            IffRecord record = recordOf(name);
            EXPECT_NE(iff.open(&record, file.c_str(), IFF_READ), IFF_OK) << name;
            iff.unload(&record);
        }
        EXPECT_EQ(folder.rh.isFormat(file.c_str()), 0);
        RasterRecord raster {};
        EXPECT_EQ(folder.rh.open(&raster, file.c_str(), 0), 0);
        EXPECT_NE(raster.status, 0);
        if (c.kind != StandIn::Large) {
            IffRecord pcx = recordOf("umbrast.so", 8, 6, IFF_GREY, 8);
            EXPECT_NE(iff.open(&pcx, file.c_str(), IFF_CREATE), IFF_OK);
            iff.unload(&pcx);
        }
    }
    EXPECT_EQ(loaded(), 0);
}

// Writing 300,000 bytes grows the buffer in steps of 262,140 to 524,280;
// the close gives back all but the bytes written.
TEST_F(Loading, MemoryFilesGrowAndShrink)
{
    MemoryFile memory {};
    IffIo io {};
    io.memory = &memory;
    const int h = iff.dmOpen(&io, IFF_OPEN_WRITE, IFF_PERMISSION);
    ASSERT_GE(h, 0);
    EXPECT_EQ(memory.capacity, 262140u);
    EXPECT_EQ(memory.size, 0u);
    std::vector<std::uint8_t> chunk(7001);
    std::uint32_t written = 0;
    while (written < 300000) {
        const int n = int(std::min<std::uint32_t>(7001, 300000 - written));
        for (int i = 0; i < n; ++i)
            chunk[std::size_t(i)] = std::uint8_t((written + std::uint32_t(i)) * 31 / 7);
        ASSERT_EQ(iff.dmWrite(h, chunk.data(), n), n);
        written += std::uint32_t(n);
        EXPECT_EQ(memory.capacity, written <= 262140 ? 262140u : 524280u);
    }
    EXPECT_EQ(memory.size, 300000u);
    EXPECT_EQ(iff.dmClose(h), 0);
    EXPECT_EQ(memory.size, 300000u);
    EXPECT_EQ(memory.capacity, 300000u);
    ASSERT_NE(memory.buffer, nullptr);
    long wrong = 0;
    for (std::uint32_t i = 0; i < 300000; ++i)
        wrong += memory.buffer[i] != std::uint8_t(i * 31 / 7);
    EXPECT_EQ(wrong, 0);

    // Read back: seeks from each origin, a read that meets the end, and no
    // write into the caller's bytes.
    const int r = iff.dmOpen(&io, IFF_OPEN_READ, IFF_PERMISSION);
    ASSERT_GE(r, 0);
    EXPECT_EQ(memory.capacity, 0u);
    std::uint8_t bytes[8] = {};
    EXPECT_EQ(iff.dmSeek(r, -5, IFF_SEEK_END), 299995);
    EXPECT_EQ(iff.dmRead(r, bytes, 8), 5);
    EXPECT_EQ(bytes[4], std::uint8_t(299999u * 31 / 7));
    EXPECT_EQ(iff.dmRead(r, bytes, 8), 0);
    EXPECT_EQ(iff.dmSeek(r, 10, IFF_SEEK_SET), 10);
    EXPECT_EQ(iff.dmSeek(r, 5, IFF_SEEK_CUR), 15);
    EXPECT_EQ(iff.dmSeek(r, 99, 7), 15); // an unknown origin leaves it
    EXPECT_EQ(iff.dmSeek(r, -16, IFF_SEEK_CUR), -1);
    EXPECT_EQ(iff.dmSeek(r, 0, IFF_SEEK_CUR), 15);
    EXPECT_EQ(iff.dmSeek(r, LONG_MAX, IFF_SEEK_CUR), -1); // no position that far, and no overflow
    EXPECT_EQ(iff.dmSeek(r, LONG_MAX, IFF_SEEK_END), -1);
    EXPECT_EQ(iff.dmSeek(r, LONG_MIN, IFF_SEEK_END), -1);
    EXPECT_EQ(iff.dmSeek(r, 0, IFF_SEEK_CUR), 15);
    EXPECT_EQ(iff.dmSeek(r, 400000, IFF_SEEK_SET), 400000);
    EXPECT_EQ(iff.dmRead(r, bytes, 8), 0); // beyond the end
    EXPECT_EQ(iff.dmWrite(r, bytes, 1), -1);
    EXPECT_EQ(iff.dmClose(r), 0);
    EXPECT_EQ(memory.size, 300000u);
    std::free(memory.buffer);

    // Four slots: a fifth file waits for one to close.
    MemoryFile files[5] = {};
    IffIo ios[5] = {};
    int handles[5];
    for (int i = 0; i < 5; ++i) {
        ios[i].memory = &files[i];
        handles[i] = iff.dmOpen(&ios[i], IFF_OPEN_READ, IFF_PERMISSION);
    }
    EXPECT_EQ(std::vector<int>(handles, handles + 5), (std::vector<int> {0, 1, 2, 3, -1}));
    EXPECT_EQ(iff.dmClose(2), 0);
    EXPECT_EQ(iff.dmClose(2), -1);
    EXPECT_EQ(iff.dmOpen(&ios[4], IFF_OPEN_READ, IFF_PERMISSION), 2);
    for (int h2 : {0, 1, 2, 3})
        EXPECT_EQ(iff.dmClose(h2), 0);
    for (int bad : {-1, 4})
        EXPECT_EQ(iff.dmRead(bad, bytes, 1), -1);
}

// The table grows by five entries as libraries are loaded, one entry for
// each record, and is freed when the last one goes.
TEST_F(Loading, LibraryTableGrowsAndIsFreed)
{
    EXPECT_EQ(capacity(), 0);
    IffRecord records[10] = {};
    for (int i = 0; i < 10; ++i) {
        records[i].libraryName = FORMAT_LIBRARIES[i % 6];
        ASSERT_EQ(iff.load(&records[i]), IFF_OK);
        EXPECT_EQ(records[i].libraryIndex, i);
        EXPECT_EQ(capacity(), i < 5 ? 5 : 10) << "after " << i + 1;
    }
    IffRecord eleventh = recordOf("umbrast.so");
    ASSERT_EQ(iff.load(&eleventh), IFF_OK);
    EXPECT_EQ(capacity(), 15);
    EXPECT_EQ(iff.unload(&eleventh), IFF_OK);
    // A freed place is taken again first.
    EXPECT_EQ(iff.unload(&records[3]), IFF_OK);
    IffRecord again = recordOf("wendimar.so");
    ASSERT_EQ(iff.load(&again), IFF_OK);
    EXPECT_EQ(again.libraryIndex, 3);
    EXPECT_EQ(iff.unload(&again), IFF_OK);
    EXPECT_EQ(iff.unload(&again), IFF_NO_LIBRARY);
    // A copy of a record does not reach the original's library.
    IffRecord copy = records[0];
    EXPECT_EQ(iff.unload(&copy), IFF_NO_LIBRARY);
    EXPECT_EQ(iff.seek(&copy, 0), IFF_NO_LIBRARY);
    for (int i = 0; i < 10; ++i) {
        if (i != 3) {
            EXPECT_EQ(iff.unload(&records[i]), IFF_OK);
        }
    }
    EXPECT_EQ(loaded(), 0);
    EXPECT_EQ(capacity(), 0);

    // Libraries that are not there, or not plain names beside the loader.
    for (const char *name : {"nosuch.so", "../calvrex.so", ""}) {
        IffRecord r = recordOf(name);
        EXPECT_EQ(iff.load(&r), IFF_NO_LIBRARY) << name;
    }
    IffRecord none {};
    EXPECT_EQ(iff.load(&none), IFF_NO_LIBRARY);
    EXPECT_EQ(loaded(), 0);
    EXPECT_EQ(capacity(), 0); // a table made for a load that failed is not kept
}

TEST_F(Loading, OpensCheckTheirArgumentsFirst)
{
    writeAll(folder.path("x.pcx"), QByteArray());
    const struct {
        int mode, width, height, result;
        // clang-format off
    } cases[] = {
        {IFF_CREATE, 0, 10, IFF_BAD_DIMENSIONS},     {IFF_CREATE, 10, 0, IFF_BAD_DIMENSIONS},
        {IFF_CREATE, 65536, 10, IFF_BAD_DIMENSIONS}, {IFF_CREATE, 10, -1, IFF_BAD_DIMENSIONS},
        {IFF_UPDATE, 0, 10, IFF_BAD_DIMENSIONS},     {IFF_READ_AGAIN, 10, 70000, IFF_BAD_DIMENSIONS},
        {IFF_CREATE | IFF_THROUGH_IO, 0, 5, IFF_BAD_DIMENSIONS},
    };
    // clang-format on
    for (const auto &c : cases) {
        IffRecord record = recordOf("umbrast.so", c.width, c.height, IFF_RGB, 8);
        EXPECT_EQ(iff.open(&record, folder.file("x.pcx").c_str(), c.mode), c.result);
        EXPECT_EQ(loaded(), 0) << "nothing is loaded for a refused open";
    }
    IffRecord record = recordOf("umbrast.so", 10, 10, IFF_RGB, 8);
    EXPECT_EQ(iff.open(&record, nullptr, IFF_CREATE), IFF_NO_IO);
    EXPECT_EQ(capacity(), 0);

    // A record that never loaded a library forwards nothing.
    IffRecord fresh {};
    std::uint8_t buffer[16];
    EXPECT_EQ(iff.read(&fresh, buffer, 1), IFF_NO_LIBRARY);
    EXPECT_EQ(iff.write(&fresh, buffer, 1), IFF_NO_LIBRARY);
    EXPECT_EQ(iff.seek(&fresh, 0), IFF_NO_LIBRARY);
    EXPECT_EQ(iff.control(&fresh, IFF_LAST_ERROR, 0, 0, buffer), IFF_NO_LIBRARY);
    EXPECT_EQ(iff.close(&fresh), IFF_NO_LIBRARY);
    EXPECT_EQ(iff.unload(&fresh), IFF_NO_LIBRARY);
}

// A module under a library's name that lacks the format functions.
TEST(LoadingStandIns, MissingFunctionsAreReported)
{
    ImageFolder folder({{"test_module.so", "ostrey.so"}});
    Loader &iff = folder.iff;
    IffRecord record = recordOf("ostrey.so");
    ASSERT_EQ(iff.load(&record), IFF_OK);
    std::uint8_t buffer[4];
    EXPECT_EQ(iff.open(&record, "whatever.jpg", IFF_READ), IFF_NO_LIBRARY);
    EXPECT_EQ(iff.read(&record, buffer, 1), IFF_NO_LIBRARY);
    EXPECT_EQ(iff.seek(&record, 0), IFF_NO_LIBRARY);
    EXPECT_EQ(iff.control(&record, IFF_LINE_BYTES, 0, 0, buffer), IFF_NO_LIBRARY);
    EXPECT_EQ(iff.unload(&record), IFF_OK);
}

// Pixels of a picture in the packed line layout of a kind and bits.
std::vector<std::uint8_t> packedLines(const QByteArray &ppm, int width, int height, int kind)
{
    const auto *rgb = reinterpret_cast<const std::uint8_t *>(ppm.constData() + ppm.size() - 3 * width * height);
    std::vector<std::uint8_t> out;
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> line(kind == IFF_BILEVEL ? std::size_t((width + 7) / 8)
                                                           : std::size_t(width * (kind == IFF_RGB    ? 3
                                                                                  : kind == IFF_RGBA ? 4
                                                                                                     : 1)),
                                       0);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t *p = rgb + 3 * (y * width + x);
            switch (kind) {
            case IFF_BILEVEL:
                line[std::size_t(x / 8)] |= std::uint8_t((p[0] > 127) << (7 - x % 8));
                break;
            case IFF_RGB:
                std::memcpy(&line[std::size_t(3 * x)], p, 3);
                break;
            case IFF_RGBA:
                std::memcpy(&line[std::size_t(4 * x)], p, 3);
                line[std::size_t(4 * x + 3)] = 255;
                break;
            default:
                line[std::size_t(x)] = p[1];
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// PCX written through the loader, into memory and into a file, reads back
// the same through the loader and through the reference tools.
TEST_F(Loading, PcxWrittenReadsBack)
{
    const int width = 45, height = 23;
    const QByteArray ppm = picture(width, height);
    std::vector<std::uint8_t> palette(768);
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(3 * i)] = std::uint8_t(i), palette[std::size_t(3 * i + 1)] = std::uint8_t(255 - i),
                                palette[std::size_t(3 * i + 2)] = std::uint8_t(i * 7);
    const struct {
        int kind, bits;
        bool setPalette;
    } layouts[] = {{IFF_RGB, 8, false},
                   {IFF_RGBA, 8, false},
                   {IFF_GREY, 8, false},
                   {IFF_PALETTE, 8, true},
                   {IFF_BILEVEL, 1, false}};
    for (const auto &l : layouts) {
        SCOPED_TRACE(::testing::Message() << "kind " << l.kind);
        const std::vector<std::uint8_t> lines = packedLines(ppm, width, height, l.kind);
        const int lineBytes = int(lines.size()) / height;

        // Into memory.
        MemoryFile memory {};
        IffIo io {};
        io.memory = &memory;
        IffRecord writer = recordOf("umbrast.so", width, height, l.kind, l.bits);
        ASSERT_EQ(iff.open(&writer, &io, IFF_CREATE | IFF_THROUGH_IO), IFF_OK);
        EXPECT_EQ(io.write, iff.dmWrite); // the loader filled in its memory files
        if (l.setPalette) {
            EXPECT_EQ(iff.control(&writer, IFF_PALETTE_SET, 256, 0, palette.data()), IFF_OK);
        }
        ASSERT_EQ(iff.write(&writer, lines.data(), height - 1), IFF_OK);
        ASSERT_EQ(iff.write(&writer, lines.data() + (height - 1) * lineBytes, 1), IFF_OK);
        EXPECT_NE(iff.write(&writer, lines.data(), 1), IFF_OK); // one line too many
        EXPECT_EQ(iff.close(&writer), IFF_OK);
        EXPECT_EQ(iff.unload(&writer), IFF_OK);
        ASSERT_GT(memory.size, 128u);
        EXPECT_EQ(memory.capacity, memory.size);

        // Read back from memory.
        IffIo reading {};
        reading.memory = &memory;
        const char *library = nullptr;
        ASSERT_EQ(iff.identify(&reading, 0, &library), IFF_OK);
        ASSERT_STREQ(library, "umbrast.so");
        IffRecord reader = recordOf(library);
        ASSERT_EQ(iff.open(&reader, &reading, IFF_READ | IFF_THROUGH_IO), IFF_OK);
        EXPECT_EQ(std::make_tuple(reader.width, reader.height, reader.kind, reader.bitsPerSample, reader.compression),
                  std::make_tuple(width, height, l.kind == IFF_GREY ? int(IFF_PALETTE) : l.kind, l.bits,
                                  int(IFF_RUN_LENGTH)));
        std::uint16_t size = 0;
        EXPECT_EQ(iff.control(&reader, IFF_LINE_BYTES, 0, 0, &size), IFF_OK);
        EXPECT_EQ(size, lineBytes);
        std::vector<std::uint8_t> back(lines.size());
        // Backward first, then all of it in one request.
        ASSERT_EQ(iff.seek(&reader, height - 1), IFF_OK);
        ASSERT_EQ(iff.read(&reader, back.data() + (height - 1) * lineBytes, 1), IFF_OK);
        ASSERT_EQ(iff.seek(&reader, 0), IFF_OK);
        ASSERT_EQ(iff.read(&reader, back.data(), height), IFF_OK);
        EXPECT_EQ(back, lines);
        if (l.setPalette) {
            std::vector<std::uint8_t> read(768);
            EXPECT_EQ(iff.control(&reader, IFF_PALETTE_GET, 0, 0, read.data()), IFF_OK);
            EXPECT_EQ(read, palette);
        }
        iff.close(&reader);
        iff.unload(&reader);
        std::free(memory.buffer);

        // Into a file, read by the reference tools (netpbm for one bit a
        // pixel: ImageMagick takes set bits as black there).
        const QString file = folder.path("written.pcx");
        IffRecord fileWriter = recordOf("umbrast.so", width, height, l.kind, l.bits);
        ASSERT_EQ(iff.open(&fileWriter, file.toLocal8Bit().constData(), IFF_CREATE), IFF_OK);
        if (l.setPalette) {
            EXPECT_EQ(iff.control(&fileWriter, IFF_PALETTE_SET, 256, 0, palette.data()), IFF_OK);
        }
        ASSERT_EQ(iff.write(&fileWriter, lines.data(), height), IFF_OK);
        EXPECT_EQ(iff.close(&fileWriter), IFF_OK);
        iff.unload(&fileWriter);
        const Pixels seen =
            l.kind == IFF_BILEVEL ? netpbmPcxPixels(file, folder.path("")) : imageMagickPixels(file, folder.path(""));
        ASSERT_EQ(std::make_pair(seen.width, seen.height), std::make_pair(width, height));
        long wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t *line = lines.data() + y * lineBytes;
                std::uint8_t want[3];
                switch (l.kind) {
                case IFF_BILEVEL:
                    std::memset(want, (line[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0, 3);
                    break;
                case IFF_RGB:
                case IFF_RGBA:
                    std::memcpy(want, line + x * (l.kind == IFF_RGB ? 3 : 4), 3);
                    break;
                case IFF_GREY:
                    std::memset(want, line[x], 3);
                    break;
                default:
                    std::memcpy(want, &palette[std::size_t(3 * line[x])], 3);
                }
                wrong += std::memcmp(want, seen.at(x, y), 3) != 0;
            }
        EXPECT_EQ(wrong, 0);
    }

    // A file closed before all its lines are written is still whole.
    const QString file = folder.path("short.pcx");
    IffRecord shortWriter = recordOf("umbrast.so", 10, 8, IFF_RGB, 8);
    ASSERT_EQ(iff.open(&shortWriter, file.toLocal8Bit().constData(), IFF_CREATE), IFF_OK);
    const std::vector<std::uint8_t> red(30, 200);
    ASSERT_EQ(iff.write(&shortWriter, red.data(), 1), IFF_OK);
    EXPECT_EQ(iff.close(&shortWriter), IFF_OK);
    iff.unload(&shortWriter);
    const Pixels seen = imageMagickPixels(file, folder.path(""));
    EXPECT_EQ(std::make_pair(seen.width, seen.height), std::make_pair(10, 8));
    // Layouts the writer does not know, and an update, are refused and leave
    // the file as it was.
    const QByteArray before = readAll(file);
    IffRecord odd = recordOf("umbrast.so", 10, 8, IFF_PALETTE, 4);
    EXPECT_EQ(iff.open(&odd, file.toLocal8Bit().constData(), IFF_CREATE), -1);
    EXPECT_EQ(iff.open(&odd, file.toLocal8Bit().constData(), IFF_UPDATE), -1);
    iff.unload(&odd);
    EXPECT_EQ(readAll(file), before);
    IffRecord tga = recordOf("wendimar.so", 10, 8, IFF_RGB, 8);
    EXPECT_EQ(iff.open(&tga, folder.file("never.tga").c_str(), IFF_CREATE), -1);
    EXPECT_FALSE(QFileInfo::exists(folder.path("never.tga")));
    iff.unload(&tga);
}

// Multi-page PCX: the page count, choosing a page, and each page's pixels.
TEST_F(Loading, PcxPagesAreChosenByControl)
{
    writeAll(folder.path("one.ppm"), picture(31, 17, 1));
    writeAll(folder.path("two.ppm"), picture(22, 40, 2));
    const QString file = folder.path("pages.dcx");
    run(QString("convert '%1' '%2' -density 150x75 -units PixelsPerInch '%3'")
            .arg(folder.path("one.ppm"), folder.path("two.ppm"), file));
    const char *library = nullptr;
    ASSERT_EQ(iff.identify(file.toLocal8Bit().constData(), 1, &library), IFF_OK);
    ASSERT_STREQ(library, "umbrast.so");
    IffRecord record = recordOf(library);
    ASSERT_EQ(iff.open(&record, file.toLocal8Bit().constData(), IFF_READ), IFF_OK);
    std::int32_t pages = 0;
    EXPECT_EQ(iff.control(&record, IFF_PAGE_COUNT, 0, 0, &pages), IFF_OK);
    EXPECT_EQ(pages, 2);
    std::uint16_t dpi[2] = {};
    EXPECT_EQ(iff.control(&record, IFF_RESOLUTION, 0, 0, dpi), IFF_OK);
    EXPECT_EQ(std::make_pair(dpi[0], dpi[1]), std::make_pair(std::uint16_t(150), std::uint16_t(75)));
    for (int page : {1, 0}) {
        SCOPED_TRACE(page);
        ASSERT_EQ(iff.control(&record, IFF_PAGE_SELECT, page, 0, nullptr), IFF_OK);
        const Pixels expected = imageMagickPixels(file + QString("[%1]").arg(page), folder.path(""));
        ASSERT_EQ(std::make_pair(record.width, record.height), std::make_pair(expected.width, expected.height));
        EXPECT_EQ(record.kind, IFF_RGB);
        std::vector<std::uint8_t> lines(std::size_t(3 * record.width * record.height));
        ASSERT_EQ(iff.read(&record, lines.data(), record.height), IFF_OK);
        EXPECT_EQ(std::memcmp(lines.data(), expected.rgb.constData(), lines.size()), 0);
    }
    // No third page; the page chosen before stays readable.
    EXPECT_NE(iff.control(&record, IFF_PAGE_SELECT, 2, 0, nullptr), IFF_OK);
    EXPECT_EQ(iff.seek(&record, 16), IFF_OK);
    EXPECT_NE(iff.seek(&record, 17), IFF_OK);
    std::int32_t error = 0;
    EXPECT_EQ(iff.control(&record, IFF_LAST_ERROR, 0, 0, &error), IFF_OK);
    EXPECT_EQ(error, IFF_BAD_LINE);
    EXPECT_EQ(iff.control(&record, 99, 0, 0, &error), IFF_UNSUPPORTED);
    EXPECT_EQ(iff.control(&record, IFF_LINE_LAYOUT, 1, 0, nullptr), IFF_UNSUPPORTED);
    EXPECT_EQ(iff.control(&record, IFF_LINE_LAYOUT, 0, 0, nullptr), IFF_OK);
    EXPECT_EQ(iff.control(&record, IFF_PALETTE_GET, 0, 0, &error), IFF_UNSUPPORTED); // colour has no palette
    iff.close(&record);
    iff.unload(&record);
}

// What a counted memory file has handed out.
std::int64_t bytesHandedOut = 0;
DmReadFn memoryRead = nullptr;
int countedRead(int handle, void *buffer, int count)
{
    const int n = memoryRead(handle, buffer, count);
    bytesHandedOut += std::max(n, 0);
    return n;
}

// A line that cannot be decoded fails the lines after it that depend on it
// without decoding the file again: reading every line of a damaged file
// reads it about once, not once a line.
TEST_F(Loading, DamagedDataIsNotDecodedAgain)
{
    // Noise: files larger than the libraries' 64 KiB buffer.
    run(QString("convert -size 200x600 xc: +noise Random -colorspace gray -depth 8 '%1'")
            .arg(folder.path("noise.pgm")));
    const struct {
        const char *what, *file, *make, *library;
        double at; // where the damage is, as a share of the file
        bool cut;  // cut short there, else 2 KB of 0xFF bytes
    } cases[] = {
        {"GIF cut short", "noise.gif", "convert '%1' '%2'", "cressop.so", 0.6, true},
        {"TIFF strip damaged", "noise.tif", "convert '%1' -compress LZW -define tiff:rows-per-strip=400 '%2'",
         "ardwell.so", 0.5, false},
        {"BMP run-length cut short", "noise.bmp", "convert '%1' -type palette -compress RLE bmp3:'%2'", "halvorne.so",
         0.6, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run(QString(c.make).arg(folder.path("noise.pgm"), folder.path(c.file))));
        QByteArray bytes = readAll(folder.path(c.file));
        const int at = int(bytes.size() * c.at);
        if (c.cut)
            bytes.truncate(at);
        else
            bytes.replace(at, 2048, QByteArray(2048, char(0xFF)));
        MemoryFile memory {0, 0, std::uint32_t(bytes.size()), reinterpret_cast<std::uint8_t *>(bytes.data())};
        memoryRead = iff.dmRead;
        IffIo io {iff.dmOpen, iff.dmClose, countedRead, iff.dmWrite, iff.dmSeek, &memory};
        IffRecord record = recordOf(c.library);
        ASSERT_EQ(iff.open(&record, &io, IFF_READ | IFF_THROUGH_IO), IFF_OK);
        bytesHandedOut = 0;
        std::vector<std::uint8_t> line(3 * 200);
        int failed = 0;
        for (int l = 0; l < record.height; ++l)
            failed += iff.seek(&record, l) != IFF_OK || iff.read(&record, line.data(), 1) != IFF_OK;
        EXPECT_GT(failed, 0);
        EXPECT_LT(failed, record.height);
        EXPECT_LT(bytesHandedOut, 3 * bytes.size()) << failed << " lines failed";
        iff.close(&record);
        iff.unload(&record);
    }
}

// Run-length files are read forward only; going back to any line, also in
// a file of more lines than the decoder keeps the starts of, finds it.
TEST_F(Loading, RunLengthFilesGoBackAnywhere)
{
    writeAll(folder.path("tall.ppm"), picture(3, 10000));
    const QString file = folder.path("tall.tga");
    run(QString("convert '%1' -compress RLE '%2'").arg(folder.path("tall.ppm"), file));
    IffRecord record = recordOf("wendimar.so");
    ASSERT_EQ(iff.open(&record, file.toLocal8Bit().constData(), IFF_READ), IFF_OK);
    ASSERT_EQ(std::make_tuple(record.height, record.compression), std::make_tuple(10000, int(IFF_RUN_LENGTH)));
    std::vector<std::uint8_t> forward(9 * 10000);
    ASSERT_EQ(iff.read(&record, forward.data(), 10000), IFF_OK);
    for (int line : {9999, 5, 4097, 8191, 8193, 0, 6000, 4095, 4096, 9998}) {
        std::uint8_t again[9] = {};
        ASSERT_EQ(iff.seek(&record, line), IFF_OK);
        ASSERT_EQ(iff.read(&record, again, 1), IFF_OK);
        EXPECT_EQ(std::memcmp(again, forward.data() + 9 * line, 9), 0) << "line " << line;
    }
    iff.close(&record);
    iff.unload(&record);
}

// A library holds four open images; a record opened again gives its old
// one back first.
TEST_F(Loading, FourImagesALibrary)
{
    const QString file = folder.path("four.tga");
    run(QString("convert -size 6x4 xc:green '%1'").arg(file));
    const std::string name = file.toStdString();
    IffRecord records[5] = {};
    for (int i = 0; i < 5; ++i) {
        records[i].libraryName = "wendimar.so";
        ASSERT_EQ(iff.load(&records[i]), IFF_OK);
        EXPECT_EQ(iff.open(&records[i], name.c_str(), IFF_READ), i < 4 ? IFF_OK : -1) << i;
    }
    for (int again = 0; again < 6; ++again)
        EXPECT_EQ(iff.open(&records[0], name.c_str(), IFF_READ), IFF_OK);
    EXPECT_EQ(iff.close(&records[1]), IFF_OK);
    EXPECT_EQ(iff.open(&records[4], name.c_str(), IFF_READ), IFF_OK);
    std::uint8_t line[18] = {};
    ASSERT_EQ(iff.read(&records[4], line, 1), IFF_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(line, line + 3), (std::vector<std::uint8_t> {0, 128, 0}));
    for (IffRecord &r : records) {
        iff.close(&r);
        EXPECT_EQ(iff.unload(&r), IFF_OK);
    }
    EXPECT_EQ(capacity(), 0);
}

} // namespace
