#pragma once
// One elevation file as the handlers see it: its grid's size, bounds and
// coordinate-system clause from the headers, and the cells of its data
// while the data are mapped. Rows count from the north, columns from the
// west.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A read-only memory mapping of a whole file.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { close(); }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // Only a regular file of 1 to `limit` bytes is mapped.
    bool open(const std::string &path, std::int64_t limit, std::string &error);
    void close();
    bool isOpen() const { return data_ != nullptr; }
    const std::uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
};

class ElevationSource {
public:
    virtual ~ElevationSource() = default;

    // Reads the headers; false with `error` when the file is not in the
    // format, is damaged, or claims more data than it holds.
    virtual bool open(const std::string &path, std::string &error) = 0;
    // Makes the data readable; false with `error` when they cannot be.
    virtual bool map(std::string &error) = 0;
    virtual void unmap() = 0;
    virtual bool mapped() const = 0;
    // `count` cells of `row` from column `left` (all inside the grid, data
    // mapped): each value, and 1 in `noData` where a cell holds none.
    virtual void readRow(int row, int left, int count, double *values, std::uint8_t *noData) const = 0;
    // Whether every value is a whole number within 16 bits.
    virtual bool shortValues() const { return false; }
    // The lowest and highest value of the cells that hold one (data
    // mapped); false when none does. Every cell is read unless the reader
    // knows its values another way.
    virtual bool valueRange(double &low, double &high) const;

    int width = 0, height = 0;
    double west = 0, east = 0, south = 0, north = 0;
    std::string clause;

    // The largest grid any reader accepts, in cells a side.
    static constexpr int MAX_SIDE = 200000;
};

// What one handler module reads and how it names itself.
struct ElevationFormat {
    const char *baseName;    // module and colour file name: "hesquin"
    const char *description; // "DTED Grid"
    const char *extensions[10];
    std::unique_ptr<ElevationSource> (*make)();
};

// Defined by each handler module.
const ElevationFormat &elevationFormat();

// A file whose 16-bit values are read straight from its mapping.
class MappedShortSource : public ElevationSource {
public:
    bool map(std::string &error) override;
    void unmap() override { file_.close(); }
    bool mapped() const override { return file_.isOpen(); }
    bool shortValues() const override { return true; }

protected:
    // How many bytes the headers say the data need.
    virtual std::size_t bytesNeeded() const = 0;
    // The largest data file the reader maps.
    virtual std::int64_t fileLimit() const = 0;

    std::string path_;
    MappedFile file_;
};

std::unique_ptr<ElevationSource> makeDtedSource();
std::unique_ptr<ElevationSource> makeUsgsDemSource();
std::unique_ptr<ElevationSource> makeGtopo30Source();
