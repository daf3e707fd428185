#pragma once
// The records the grid engine, its grid handlers and the map component
// share, and the signatures of the functions they export to each other.
// Fields keep the order and the text sizes of the engine's interface;
// addresses are native pointers, so the records are laid out for this
// machine rather than byte for byte as 32-bit tables would be.

#include <cstdint>

extern "C" {

enum : std::uint32_t {
    GRID_MAGIC = 0x0000CCCC,
    PALETTE_MAGIC = 0xFAFA,
    PALETTE_FREED = 0xAFAF,
};

enum GridMode : std::uint16_t { GRID_OPENING = 0, GRID_OPEN = 1, GRID_CREATED = 2 };
enum GridType : std::uint16_t { GRID_CONTINUOUS = 1, GRID_CLASSIFIED = 2 };
enum PixelKind : std::uint32_t { PIXELS_PALETTE = 1, PIXELS_GREY = 2, PIXELS_RGB = 3, PIXELS_BITS = 4 };
enum RasterStatus : std::int32_t { RASTER_OK = 0, RASTER_NO_MEMORY = 4, RASTER_BAD_FILE = 5, RASTER_OUTSIDE = 6 };

constexpr int HANDLER_VERSION = 2;
constexpr int MAX_INFLECTIONS = 255;
constexpr int GRID_NAME_BYTES = 260;
// A file name the engine's callers pass in 16-bit text fits this many units.
constexpr int GRID_NAME_UNITS = 129;

// What a handler says of itself.
struct HandlerInfo {
    std::uint16_t version;
    // The handler's name in 8-bit text; the engine writes the module's file
    // name here in 16-bit text when it reports write handlers.
    char name[512];
    char description[512];
    std::uint16_t extensionCount; // 0..10
    char extensions[10][4];       // up to three characters each, NUL-padded
};

// Colour ramp of a continuous grid, or the class names of a classified one.
struct InflectionBlock {
    std::uint16_t count;
    std::uint16_t reserved[3];
    union {
        double value[MAX_INFLECTIONS];        // ascending
        char16_t *className[MAX_INFLECTIONS]; // classified grids
    };
    std::uint32_t colour[MAX_INFLECTIONS]; // red x 65536 + green x 256 + blue
    std::uint32_t reserved2;
};
static_assert(sizeof(InflectionBlock) == 3072);

struct GridRecord;
struct RasterRecord;

struct GridRect {
    std::int32_t left, top, right, bottom; // right and bottom exclusive
};

using GH_OpenFn = int (*)(GridRecord *, const char *fileName, int flag);
using GH_GridFn = int (*)(GridRecord *);
using GH_SetInflectionsFn = int (*)(GridRecord *, const InflectionBlock *);
using GH_GetContinuousCellValueFn = int (*)(GridRecord *, int column, int row, double *value, std::uint8_t *noData);
using GH_SetNullColorFn = int (*)(GridRecord *, std::uint32_t colour);
using GH_GetClassifiedCellValueFn = int (*)(GridRecord *, int column, int row, std::int32_t *value,
                                            std::uint8_t *noData);
using GH_WriteContinuousCellValueFn = int (*)(GridRecord *, int column, int row, double value);
using GH_WriteNullCellFn = int (*)(GridRecord *, int column, int row);
using GH_WriteClassifiedCellValueFn = int (*)(GridRecord *, int column, int row, std::int32_t value);
using GH_SetHillshadeFn = int (*)(GridRecord *, int column, int row, std::int32_t value);
using GH_ContainHillshadeFn = int (*)(GridRecord *, std::int32_t *flag);
using GH_DisplayHillshadeFn = int (*)(GridRecord *, std::int32_t flag);
using GH_NameFn = int (*)(GridRecord *, const char *name);
// The destination holds GRID_NAME_BYTES bytes.
using GH_GetNameFn = int (*)(GridRecord *, char *destination);
// The destination holds four 16-bit units.
using GH_GetDefaultFileExtensionFn = int (*)(int gridType, char16_t *destination);

using RH_IdentifyFn = int (*)(HandlerInfo *);
using RH_IsFormatFn = int (*)(const char *fileName);
// The allowance bounds the memory an image handler may hold for the raster, in bytes.
using RH_OpenFn = int (*)(RasterRecord *, const char *fileName, std::int32_t allowance);
using RH_CloseFn = int (*)(RasterRecord *);
using RH_StartDrawFn = int (*)(RasterRecord *, const GridRect *ignored, const GridRect *span, double ignoredScale,
                               std::int32_t *width);
using RH_EndDrawFn = int (*)(RasterRecord *);
// The bit offset tells where a line of one-bit pixels begins in its first byte.
using RH_GetLineFn = int (*)(RasterRecord *, int row, std::uint8_t **line, std::int16_t *bitOffset);
using RH_GetLastErrorFn = int (*)(RasterRecord *);

// The engine's binding of a handler's grid functions, in this order.
struct GridBinding {
    GH_OpenFn GH_Open;
    GH_GridFn GH_Close;
    GH_SetInflectionsFn GH_SetInflections;
    GH_GetContinuousCellValueFn GH_GetContinuousCellValue;
    GH_SetNullColorFn GH_SetNullColor;
    GH_GridFn GH_SetNullTransparent;
    GH_GetClassifiedCellValueFn GH_GetClassifiedCellValue;
    GH_GridFn GH_StartRead;
    GH_GridFn GH_EndRead;
    GH_GridFn GH_CreateContinuousGrid;
    GH_WriteContinuousCellValueFn GH_WriteContinuousCellValue;
    GH_WriteNullCellFn GH_WriteNullCell;
    GH_GridFn GH_CloseContinuousGrid;
    GH_GridFn GH_CreateClassifiedGrid;
    GH_WriteClassifiedCellValueFn GH_WriteClassifiedCellValue;
    GH_GridFn GH_CloseClassifiedGrid;
    GH_OpenFn GH_OpenToAddHillshade;
    GH_GridFn GH_CloseForHillshade;
    GH_SetHillshadeFn GH_SetHillshade;
    GH_ContainHillshadeFn GH_ContainHillshade;
    GH_DisplayHillshadeFn GH_DisplayHillshade;
    GH_NameFn GH_SetNameOfOptionalHillshadeFile;
    GH_GetNameFn GH_GetNameOfHillshadeFile;
};
static_assert(sizeof(GridBinding) == 23 * sizeof(void *));

// ... and of its raster drawing functions.
struct RasterBinding {
    RH_IdentifyFn RH_Identify;
    RH_IsFormatFn RH_IsFormat;
    RH_OpenFn RH_Open;
    RH_CloseFn RH_Close;
    RH_StartDrawFn RH_StartDraw;
    RH_EndDrawFn RH_EndDraw;
    RH_GetLineFn RH_GetLine;
};

struct PaletteRecord {
    std::uint32_t magic; // PALETTE_MAGIC, PALETTE_FREED once released
    std::uint32_t count;
    std::uint8_t *entries; // count x (red, green, blue)
};

// The drawable side of a grid or image.
struct RasterRecord {
    std::uint32_t handlerOwned0;
    std::uint32_t memoryHeld; // bytes the handler holds for this raster
    char fileName[512];
    std::int32_t width, height;
    std::uint32_t handlerOwned1;
    std::uint32_t pixelKind; // PixelKind of the lines RH_GetLine delivers
    PaletteRecord *palette;
    std::uint8_t handlerOwned2[8];
    std::int32_t status; // the handler's last error; 0 after every success
    std::uint32_t handlerOwned3;
    void *state;  // the handler's own state for this file
    void *module; // the loaded handler
    RasterBinding rh;
    std::uint32_t handlerOwned4;
};

struct GridRecord {
    std::uint32_t magic;
    std::uint16_t mode; // GridMode
    std::uint16_t type; // GridType
    std::int32_t width, height;
    // 8-bit text when a handler opened the grid; the caller's 16-bit text
    // (at most GRID_NAME_UNITS units) when the engine created it.
    char fileName[GRID_NAME_BYTES];
    // The coordinate-system clause: 8-bit text (opened) or 16-bit (created).
    void *coordSys;
    double west, east, south, north;
    InflectionBlock inflections;
    std::uint8_t nullTransparent;
    std::uint32_t nullColour;
    double *minMax; // minimum, maximum; continuous grids only
    RasterRecord *raster;
    GridBinding gh;
};

// A grid to be created.
struct GridDescription {
    const char16_t *coordSys;
    std::int32_t width, height;
    std::uint32_t unused;
    double west, east, south, north;
};

} // extern "C"
