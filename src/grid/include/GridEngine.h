/*
 * Declares IGridEngine, an interface of pure virtual operations over GridRecord handles, along
 * with the pointer type of the C-linkage factory that produces it and the constants used to find
 * the default write handler. Open, create and hillshade-open calls hand a grid back through a
 * GridRecord** out parameter, and the close calls take that same form back. Reads, cell writes and
 * the hillshade calls take the record itself. Operations report through an int result, except
 * GetRasterHandle, which returns a RasterRecord pointer.
 */
#pragma once
// The grid engine's exported interface: C functions by name, and the
// GridEngine object that CreateGridEngine makes, whose operations forward
// to the functions of the same name with the prefix GE_. File names are
// 16-bit text.

#include "GridRecords.h"

// A 16-bit text destination of the engine holds this many units.
constexpr int GE_TEXT_UNITS = 260;

// C linkage keeps exported names unmangled, so they can be found by their plain names. Default
// visibility keeps them exported even when the library is built with hidden visibility.
#define GE_EXPORT extern "C" __attribute__((visibility("default")))

// Every member is pure virtual, so callers only ever use an implementation through a pointer, such
// as one a CreateGridEngineFn returns.
class IGridEngine {
public:
    // The virtual destructor lets deleting through an IGridEngine pointer run the implementation's
    // destructor.
    virtual ~IGridEngine() = default;
    virtual int OpenGrid(const char16_t *fileName, int flag, GridRecord **grid) = 0;
    virtual int CloseGrid(GridRecord **grid) = 0;
    virtual int SetInflections(GridRecord *grid, const InflectionBlock *block) = 0;
    virtual int GetInflections(GridRecord *grid, InflectionBlock *destination) = 0;
    virtual RasterRecord *GetRasterHandle(GridRecord *grid, RasterRecord **raster) = 0;
    // The bounds come out in the order west, south, east, north, while GridRecord and
    // GridDescription store them as west, east, south, north. Callers must map them by name, not
    // by position.
    virtual int GetCoordSysInfo(GridRecord *grid, char16_t *clause, double *west, double *south, double *east,
                                double *north) = 0;
    // The value is meaningful only when the noData byte comes back zero; a non-zero byte marks the
    // cell as null.
    virtual int GetContinuousValue(GridRecord *grid, int column, int row, double *value, std::uint8_t *noData) = 0;
    virtual int GetClassifiedValue(GridRecord *grid, int column, int row, std::int32_t *value,
                                   std::uint8_t *noData) = 0;
    virtual int GetDimensions(GridRecord *grid, std::int32_t *width, std::int32_t *height) = 0;
    virtual int GetContinuousMinMax(GridRecord *grid, double *minimum, double *maximum) = 0;
    virtual int SetNullColor(GridRecord *grid, std::uint32_t colour) = 0;
    virtual int SetNullTransparent(GridRecord *grid) = 0;
    virtual int GetNullColor(GridRecord *grid, std::uint8_t *transparent, std::uint32_t *colour) = 0;
    virtual int GetGridType(GridRecord *grid, std::uint16_t *type) = 0;
    virtual int StartRead(GridRecord *grid) = 0;
    virtual int EndRead(GridRecord *grid) = 0;
    virtual int GetDefaultWriteHandler(int gridType, char16_t *handler) = 0;
    // Unlike CreateClassifiedGrid, the continuous form takes the value range up front. The
    // description supplies width, height, bounds and the 16-bit coordinate-system clause, and
    // handlerPath names the module that writes the file.
    virtual int CreateContinuousGrid(const char16_t *handlerPath, const char16_t *fileName,
                                     const InflectionBlock *block, std::uint8_t nullTransparent,
                                     std::uint32_t nullColour, const GridDescription *description, double minimum,
                                     double maximum, GridRecord **grid) = 0;
    virtual int WriteContinuousValue(GridRecord *grid, int column, int row, double value) = 0;
    virtual int WriteNull(GridRecord *grid, int column, int row) = 0;
    virtual int CloseContinuousGrid(GridRecord **grid) = 0;
    virtual int CreateClassifiedGrid(const char16_t *handlerPath, const char16_t *fileName,
                                     const InflectionBlock *block, std::uint8_t nullTransparent,
                                     std::uint32_t nullColour, const GridDescription *description,
                                     GridRecord **grid) = 0;
    virtual int WriteClassifiedValue(GridRecord *grid, int column, int row, std::int32_t value) = 0;
    virtual int CloseClassifiedGrid(GridRecord **grid) = 0;
    virtual int CountWriteHandlers(int gridType, std::uint16_t *count) = 0;
    // Capacity bounds how many HandlerInfo entries may be written; CountWriteHandlers with the
    // same gridType gives the number to size the array.
    virtual int FindWriteHandlers(int gridType, HandlerInfo **handlers, int capacity) = 0;
    virtual int GetHandlerInfo(int gridType, const char16_t *handler, HandlerInfo *destination) = 0;
    virtual int GetDefaultFileExtension(int gridType, const char16_t *handler, char16_t *destination) = 0;
    virtual int OpenToAddHillshade(const char16_t *fileName, int flag, GridRecord **grid) = 0;
    virtual int CloseForHillshade(GridRecord **grid) = 0;
    virtual int SetHillshade(GridRecord *grid, int column, int row, std::int32_t value) = 0;
    virtual int ContainHillshade(GridRecord *grid, std::int32_t *flag) = 0;
    virtual int DisplayHillshade(GridRecord *grid, std::int32_t flag) = 0;
    virtual int SetNameOfOptionalHillshadeFile(GridRecord *grid, const char16_t *fileName) = 0;
    virtual int GetNameOfHillshadeFile(GridRecord *grid, char16_t *destination) = 0;
};

extern "C" {
using CreateGridEngineFn = IGridEngine *(*)();
}

// The default write handler's setting in the registry.
constexpr const char *GE_REGISTRY_KEY = "SOFTWARE\\Orvalis\\Orvalis\\Common";
// The value read under GE_REGISTRY_KEY; when it names nothing, the native handler below is used.
constexpr const char *GE_REGISTRY_VALUE = "GridHandler";
// The native grid handler, written where the registry names none.
constexpr const char *GE_NATIVE_HANDLER = "kembril.ghl";
