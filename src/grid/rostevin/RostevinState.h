#pragma once
// What the multi-format image handler keeps for one open image, and the
// pieces its exported functions share.

#include "GridRecords.h"
#include "IffRecords.h"
#include "rostevin/Loader.h"

#include <climits>
#include <cstdint>
#include <string>

enum : std::uint32_t { STATE_LIVE = 0xBBBB, STATE_FREED = 0xDEAD };

enum RostevinStatus : std::int32_t {
    STATUS_OK = 0,
    STATUS_OPEN_FAILED = 1, // opening the image through the loader
    STATUS_NO_MEMORY = 4,
    STATUS_UNSUPPORTED = 5, // an image it cannot show, or a line that could not be delivered
    STATUS_OUTSIDE = 8,     // a rectangle or row outside the image or the draw
    STATUS_LOADER = 9,      // the loader, identification, format library or line layout
};

constexpr std::int64_t MAX_LINE_BYTES = 60000; // the widest line an image may need
constexpr std::int64_t MAX_STRIP_BYTES = 1000000;

// How the lines are read: in order, or in strips for files that store
// their bottom row first or their rows interlaced.
enum class Reading { Sequential, Strips, Interlaced };
// How a delivered line becomes an output row.
enum class Conversion { Bits, Nibbles, Bytes, Rgb555, Rgb, FourToThree, ThreePlanes };

struct LineFunction {
    Reading reading;
    Conversion conversion;
    int factor; // samples a pixel takes in the library's line, for sizing it
};

// An interlaced strip's slot and the file line that fills it.
struct SlotLine {
    std::int32_t slot, fileLine;
};

struct RostevinState {
    std::uint32_t magic = STATE_LIVE;
    IffRecord iff {};
    bool libraryLoaded = false;
    bool imageOpen = false;
    std::string fileName; // whole, for opening again; the record holds at most 511 bytes
    LineFunction line {Reading::Sequential, Conversion::Bytes, 1};
    int bits = 8; // bits per sample

    // The current draw.
    bool drawing = false;
    std::uint8_t *lineBuffer = nullptr; // one line as the library delivers it
    std::int64_t lineBufferBytes = 0;
    std::uint8_t *output = nullptr; // one output row
    std::int64_t rowBytes = 0;      // of an output row
    int lastRow = -5;
    std::uint8_t *lastLine = nullptr;
    std::int16_t lastBitOffset = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    double s = 0;

    // Strip reading.
    int rowsPerStrip = 0;
    int firstRow = 0;
    std::uint8_t *strip = nullptr;
    int startLine = 0;
    SlotLine *order = nullptr; // interlaced strips
    // The first file line that failed in this draw. The libraries decode
    // forward, so the lines after it fail too: they are not read again.
    int failedLine = INT_MAX;
};

// Opens the image through the loader and asks for packed lines: a status.
int openImage(RostevinState &st);
void closeImage(RostevinState &st);

// Fills the raster's size, pixel kind and palette from the open image's
// record; false when the image cannot be shown.
bool FillRaster(RasterRecord *raster, RostevinState &st);
void freePalette(RasterRecord *raster);

// The line function for the image's line order, kind and bits; false when
// the combination is refused.
bool chooseLineFunction(RostevinState &st);
// One output row of the current draw: its address and bit offset.
bool deliverLine(RostevinState &st, int row, std::uint8_t *&line, std::int16_t &bitOffset);
// Frees the draw's buffers and resets it.
void releaseDraw(RostevinState &st);

// Where row `row` of an interlaced image of `height` rows lies in the file.
int interlacedFileLine(int row, int height);
