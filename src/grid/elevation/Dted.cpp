// Digital Terrain Elevation Data, levels 0 to 2: the user header label, the
// data set identification and the accuracy description, then one record
// per longitude line from the west, each holding its latitude points from
// the south as 16-bit sign-and-magnitude metres.
#include "ElevationSource.h"

#include "platform/RegularFile.h"

#include <unistd.h>

#include <cctype>

namespace {

// Sizes of the three header records in bytes, so elevation records begin at byte 3428.
constexpr std::size_t UHL = 80, DSI = 648, ACC = 2700;
constexpr std::size_t DATA_START = UHL + DSI + ACC;
// Compared against the decoded signed value, not against the raw bytes.
constexpr int NO_DATA = -32767;
// A level-2 cell of one degree is 3601 x 3601 posts, some 26 MB.
constexpr std::int64_t MAX_FILE_BYTES = std::int64_t(256) << 20;

// A whole number in a fixed-width field: blanks, a sign, digits, blanks.
bool fieldNumber(const char *p, int width, long &value)
{
    // The digits must fill the field up to trailing blanks: " 12 " in width 4 gives 12, while "1 2
    // " fails because text follows the first run of blanks.
    int i = 0;
    while (i < width && p[i] == ' ')
        ++i;
    bool negative = false;
    if (i < width && (p[i] == '-' || p[i] == '+'))
        negative = p[i++] == '-';
    // Marks where digits must begin, so a field holding only blanks or only a sign fails.
    const int digits = i;
    long v = 0;
    while (i < width && std::isdigit(static_cast<unsigned char>(p[i])))
        v = v * 10 + (p[i++] - '0');
    if (i == digits)
        return false;
    while (i < width && p[i] == ' ')
        ++i;
    if (i != width)
        return false;
    value = negative ? -v : v;
    return true;
}

// DDDMMSSH: degrees, minutes, seconds and a hemisphere letter.
bool angle(const char *p, double &degrees)
{
    // "0753015W" gives 75 + 30/60 + 15/3600 = 75.5041667, negated to -75.5041667 because of the W.
    long d = 0, m = 0, s = 0;
    if (!fieldNumber(p, 3, d) || !fieldNumber(p + 3, 2, m) || !fieldNumber(p + 5, 2, s))
        return false;
    const char h = char(std::toupper(static_cast<unsigned char>(p[7])));
    if (h != 'N' && h != 'S' && h != 'E' && h != 'W')
        return false;
    degrees = double(d) + double(m) / 60.0 + double(s) / 3600.0;
    if (h == 'S' || h == 'W')
        degrees = -degrees;
    return true;
}

class DtedSource : public MappedShortSource {
public:
    bool open(const std::string &path, std::string &error) override
    {
        path_ = path;
        platform::RegularFile in;
        if (!in.open(path, MAX_FILE_BYTES, error))
            return false;
        char header[UHL + DSI] = {};
        // One read at offset 0 fetches the user header label and the data set identification
        // together; a short read rejects the file.
        if (::pread(in.descriptor(), header, sizeof header, 0) != ssize_t(sizeof header)) {
            error = path + ": too short for the DTED headers";
            return false;
        }
        if (std::string(header, 4) != "UHL1") {
            error = path + ": no user header label";
            return false;
        }
        const char *dsi = header + UHL;
        if (std::string(dsi, 3) != "DSI") {
            error = path + ": no data set identification";
            return false;
        }
        double longitude = 0, latitude = 0;
        long lonTenths = 0, latTenths = 0, lines = 0, points = 0;
        // Fields of the user header label: longitude at offset 4, latitude at 12, the intervals in
        // tenths of seconds at 20 and 24, the line count at 47 and the point count at 51.
        if (!angle(header + 4, longitude) || !angle(header + 12, latitude) || !fieldNumber(header + 20, 4, lonTenths) ||
            !fieldNumber(header + 24, 4, latTenths) || !fieldNumber(header + 47, 4, lines) ||
            !fieldNumber(header + 51, 4, points)) {
            error = path + ": damaged user header label";
            return false;
        }
        // Intervals are whole seconds, the tenths dropped.
        const long lonSeconds = lonTenths / 10, latSeconds = latTenths / 10;
        // Truncation makes an interval under a whole second zero, which is rejected here; MAX_SIDE
        // bounds both counts.
        if (lines < 1 || points < 1 || lines > MAX_SIDE || points > MAX_SIDE || lonSeconds < 1 || latSeconds < 1) {
            error = path + ": impossible grid size or spacing";
            return false;
        }
        width = int(lines);
        height = int(points);
        // Each longitude record has 8 bytes before the points (which readRow skips), 2 bytes per
        // point and 4 bytes after; 1201 points give 2414 bytes.
        record_ = 2 * std::size_t(points) + 12;
        // Checking the size before mapping keeps every offset readRow computes inside the file.
        if (std::size_t(in.size()) < bytesNeeded()) {
            error = path + ": shorter than its header claims";
            return false;
        }
        west = longitude;
        south = latitude;
        // The east and north edges come from count times interval rather than from the header:
        // 1201 lines at 3 seconds span 3603/3600 ≈ 1.00083 degrees.
        east = west + width * (lonSeconds / 3600.0);
        north = south + height * (latSeconds / 3600.0);
        // Five characters at offset 144 of the data set identification, compared
        // case-insensitively; both spellings give the coordinate clause, and any other datum
        // leaves it empty.
        std::string datum(dsi + 144, 5);
        for (char &c : datum)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        clause = datum == "WGS84" || datum == "WSG84" ? "CoordSys Earth Projection 1, 104" : "";
        return true;
    }

    void readRow(int row, int left, int count, double *values, std::uint8_t *noData) const override
    {
        // Grid row 0 is the north edge while records run from the south, so row r is point
        // height-1-r; the record index is the column.
        const std::uint8_t *base = file_.data() + DATA_START + 8 + 2 * std::size_t(height - 1 - row);
        for (int i = 0; i < count; ++i) {
            const std::uint8_t *p = base + std::size_t(left + i) * record_;
            // The top bit is the sign and the rest the magnitude: 0x80 0x05 is -5, and 0xFF 0xFF
            // is -32767, the no-data marker.
            const int magnitude = ((p[0] & 0x7F) << 8) | p[1];
            const int v = (p[0] & 0x80) ? -magnitude : magnitude;
            noData[i] = v == NO_DATA;
            values[i] = v;
        }
    }

private:
    // Covers the headers plus one record for every longitude line.
    std::size_t bytesNeeded() const override { return DATA_START + std::size_t(width) * record_; }
    std::int64_t fileLimit() const override { return MAX_FILE_BYTES; }

    std::size_t record_ = 0;
};

} // namespace

std::unique_ptr<ElevationSource> makeDtedSource() { return std::make_unique<DtedSource>(); }
