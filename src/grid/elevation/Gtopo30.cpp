// The global 30-arc-second elevation tiles: a raw 16-bit data file with a
// text header of the same base name and the extension HDR (key, value per
// line). Rows run from the north, columns from the west; ULXMAP and ULYMAP
// give the centre of the north-west cell.
#include "ElevationSource.h"

#include "platform/RegularFile.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// A whole tile of the world at 30 arc-seconds is 43200 x 21600 values.
constexpr std::int64_t MAX_FILE_BYTES = std::int64_t(4) << 30;
// The header is read whole into memory, so it may be no larger than 1 MiB.
constexpr std::int64_t MAX_HEADER_BYTES = 1 << 20;
// Row and skip sizes beyond the file are refused before any arithmetic,
// so that no product or sum below can overflow.
constexpr double MAX_OFFSET = double(MAX_FILE_BYTES);

// Key names and the BYTEORDER and LAYOUT values are compared in capitals, so "nrows" and "NROWS"
// name the same key.
std::string upper(std::string s)
{
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// NaN fails this test, because NaN compares equal to nothing, so the callers' whole-number checks
// also refuse non-numbers.
bool whole(double v) { return std::floor(v) == v; }

class Gtopo30Source : public MappedShortSource {
public:
    // Reads and checks the header, sets the grid's size, bounds and byte order, and confirms the
    // data file is long enough; the values themselves are mapped later, by map().
    bool open(const std::string &path, std::string &error) override
    {
        path_ = path;
        const std::size_t dot = path.find_last_of('.');
        const std::size_t slash = path.find_last_of('/');
        // The extension is stripped only when its dot lies after the last slash: "/d/t.dem" gives
        // "/d/t", while "/d.x/t" stays whole.
        const std::string base =
            dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
        std::string header, text;
        // The three spellings are tried in turn, skipping any that would name the data file
        // itself. Only a failure to open moves on to the next spelling, so a header that exists
        // but cannot be read ends open with readRegularFile's error.
        for (const char *ext : {".HDR", ".hdr", ".Hdr"}) {
            if (base + ext == path)
                continue;
            platform::RegularFile candidate;
            std::string why;
            if (!candidate.open(base + ext, MAX_HEADER_BYTES, why) &&
                candidate.failure() == platform::RegularFile::Failure::Open)
                continue; // not there: the next spelling
            header = base + ext;
            if (!platform::readRegularFile(header, MAX_HEADER_BYTES, text, error))
                return false;
            break;
        }
        if (header.empty()) {
            error = path + ": no header file beside it";
            return false;
        }
        std::istringstream in(text);
        std::map<std::string, std::string> keys;
        std::string line;
        // At most 1000 lines are read. A line counts only when it has both a key and a value, and
        // a later repeat of a key replaces the earlier one.
        for (int n = 0; std::getline(in, line) && n < 1000; ++n) {
            std::istringstream fields(line);
            std::string key, value;
            if (fields >> key >> value)
                keys[upper(key)] = value;
        }
        // A missing key yields the fallback and succeeds unless the key is required. A present key
        // must parse whole and finite, so "6000" reads but "6000x" or "inf" fails.
        auto number = [&](const char *key, double fallback, bool required, double &out) {
            const auto it = keys.find(key);
            if (it == keys.end()) {
                out = fallback;
                return !required;
            }
            char *end = nullptr;
            out = std::strtod(it->second.c_str(), &end);
            return end && *end == '\0' && std::isfinite(out);
        };
        double rows = 0, cols = 0, bands = 0, bits = 0, bandRow = 0, totalRow = 0, gap = 0, skip = 0;
        double ulx = 0, uly = 0, xdim = 0, ydim = 0, nodata = 0;
        // The keys are checked in turn and the first failure stops the rest; NBANDS, NBITS, NODATA
        // and SKIPBYTES may be absent.
        const bool ok = number("NROWS", 0, true, rows) && number("NCOLS", 0, true, cols) &&
                        number("NBANDS", 1, false, bands) && number("NBITS", 16, false, bits) &&
                        number("ULXMAP", 0, true, ulx) && number("ULYMAP", 0, true, uly) &&
                        number("XDIM", 0, true, xdim) && number("YDIM", 0, true, ydim) &&
                        number("NODATA", -9999, false, nodata) && number("SKIPBYTES", 0, false, skip);
        const std::string order = keys.count("BYTEORDER") ? upper(keys["BYTEORDER"]) : "M";
        const std::string layout = keys.count("LAYOUT") ? upper(keys["LAYOUT"]) : "BIL";
        // BYTEORDER defaults to M and LAYOUT to BIL; only the one-letter orders M and I, and only
        // the BIL layout, are accepted.
        if (!ok || order.size() != 1 || (order != "M" && order != "I") || layout != "BIL") {
            error = header + ": missing or unreadable keys";
            return false;
        }
        // NBANDS may be up to 1000, but readRow takes its values from the start of each row, that
        // is, from the first band.
        if (rows < 1 || cols < 1 || rows > MAX_SIDE || cols > MAX_SIDE || bands < 1 || bands > 1000 || bits != 16 ||
            xdim <= 0 || ydim <= 0 || !whole(rows) || !whole(cols)) {
            error = header + ": not a grid of 16-bit values this handler reads";
            return false;
        }
        if (skip < 0 || skip > MAX_OFFSET || !whole(skip)) {
            error = header + ": impossible SKIPBYTES";
            return false;
        }
        // Each row size defaults to its tightest value: 4800 columns and 2 bands give 9600 and
        // 19200. A band row below two bytes a column, or a total row below one band row, is
        // refused.
        const bool haveBandRow = number("BANDROWBYTES", cols * 2, false, bandRow) && bandRow >= cols * 2;
        const bool haveTotal = number("TOTALROWBYTES", bandRow * bands, false, totalRow) && totalRow >= bandRow;
        const bool haveGap = number("BANDGAPBYTES", 0, false, gap) && gap >= 0;
        if (!haveBandRow || !haveTotal || !haveGap || totalRow > MAX_OFFSET || !whole(totalRow)) {
            error = header + ": inconsistent row sizes";
            return false;
        }
        width = int(cols);
        height = int(rows);
        rowBytes_ = std::size_t(totalRow);
        start_ = std::size_t(skip);
        bigEndian_ = order == "M";
        noData_ = nodata;
        // ULXMAP and ULYMAP mark the centre of the north-west cell, so half a cell is added
        // outward. With ulx 10.5, uly 50.5, dimensions 1 and a 4 x 3 grid, this gives west 10,
        // east 14, north 51 and south 48.
        west = ulx - xdim / 2;
        north = uly + ydim / 2;
        east = west + width * xdim;
        south = north - height * ydim;
        if (!std::isfinite(west) || !std::isfinite(east) || !std::isfinite(south) || !std::isfinite(north)) {
            error = header + ": bounds beyond any map";
            return false;
        }
        clause = "CoordSys Earth Projection 1, 104";
        // The data file is opened here only to compare its size with the header; map() opens it
        // again and repeats the check before any row is read.
        platform::RegularFile data;
        if (!data.open(path, MAX_FILE_BYTES, error))
            return false;
        if (std::size_t(data.size()) < bytesNeeded()) {
            error = path + ": shorter than its header claims";
            return false;
        }
        return true;
    }

    // This assumes map() has succeeded and that the row and columns lie inside the grid; nothing
    // here checks them.
    void readRow(int row, int left, int count, double *values, std::uint8_t *noData) const override
    {
        // With start 0, rowBytes 9600, row 2 and left 10, reading begins at byte 19220, the first
        // band of that row.
        const std::uint8_t *p = file_.data() + start_ + std::size_t(row) * rowBytes_ + 2 * std::size_t(left);
        for (int i = 0; i < count; ++i, p += 2) {
            const auto v = static_cast<std::int16_t>(bigEndian_ ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
            noData[i] = v == noData_;
            values[i] = v;
        }
    }

private:
    // Each term is below 2^48 (sides up to 200,000, sizes up to 4 GiB), so
    // the sum cannot wrap.
    std::size_t bytesNeeded() const override
    {
        // The last row needs only its values, not its padding. With start 0, height 3, rowBytes
        // 10000 and width 4800, 29600 bytes suffice, not 30000.
        return start_ + std::size_t(height - 1) * rowBytes_ + 2 * std::size_t(width);
    }
    // map() passes this limit when it maps the data file.
    std::int64_t fileLimit() const override { return MAX_FILE_BYTES; }

    std::size_t rowBytes_ = 0, start_ = 0;
    bool bigEndian_ = true;
    double noData_ = -9999;
};

} // namespace

// This is the factory that the ospreth handler names.
std::unique_ptr<ElevationSource> makeGtopo30Source() { return std::make_unique<Gtopo30Source>(); }
