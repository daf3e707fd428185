// USGS digital elevation models: a 1024-byte A record of fixed-width text
// fields (FORTRAN I6, D24.15 and E12.6), then one B record per profile, a
// south-to-north column of whole-number elevations starting on a 1024-byte
// boundary. Geographic models measure in arc-seconds, UTM ones in metres.
#include "ElevationSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t RECORD = 1024;
constexpr int NO_DATA = -32767;
// A one-degree model of 1201 x 1201 posts is some 10 MB of text. The values
// kept take no more memory than the text they are read from.
constexpr std::int64_t MAX_FILE_BYTES = std::int64_t(64) << 20;

// Numbers read one after another from the text, as FORTRAN writes them:
// blanks between, or none where a sign starts the next one.
class Tokens {
public:
    Tokens(const std::uint8_t *data, std::size_t size, std::size_t at) : p_(data), size_(size), at_(at) {}

    bool integer(long &value)
    {
        skipBlanks();
        const std::size_t start = at_;
        bool negative = false;
        if (at_ < size_ && (p_[at_] == '-' || p_[at_] == '+'))
            negative = p_[at_++] == '-';
        long v = 0;
        const std::size_t digits = at_;
        while (at_ < size_ && std::isdigit(p_[at_]) && at_ - digits < 10)
            v = v * 10 + (p_[at_++] - '0');
        if (at_ == digits) {
            at_ = start;
            return false;
        }
        value = negative ? -v : v;
        return true;
    }

    bool real(double &value)
    {
        skipBlanks();
        char text[64];
        std::size_t n = 0;
        while (at_ < size_ && n < sizeof text - 1 && !std::isspace(p_[at_])) {
            const char c = char(p_[at_]);
            // A sign after the mantissa starts the next number, unless it
            // follows an exponent letter.
            if ((c == '-' || c == '+') && n > 0 && text[n - 1] != 'E')
                break;
            text[n++] = (c == 'D' || c == 'd' || c == 'e') ? 'E' : c;
            ++at_;
        }
        text[n] = '\0';
        char *end = nullptr;
        value = std::strtod(text, &end);
        return n > 0 && end == text + n && std::isfinite(value);
    }

private:
    void skipBlanks()
    {
        while (at_ < size_ && std::isspace(p_[at_]))
            ++at_;
    }
    const std::uint8_t *p_;
    std::size_t size_, at_;
};

// A fixed-width field of the A record.
bool field(const std::uint8_t *record, std::size_t at, std::size_t width, double &value)
{
    Tokens t(record + at, width, 0);
    return t.real(value);
}

bool field(const std::uint8_t *record, std::size_t at, std::size_t width, long &value)
{
    Tokens t(record + at, width, 0);
    return t.integer(value);
}

// One column of the grid: the profile's values from its southern one, and
// the row its southern value falls on. Only the values the file holds are
// kept; the cells beyond a profile's ends hold no data.
struct Profile {
    double x = 0, y = 0, datum = 0;
    std::size_t first = 0; // where its elevations start in `values_`
    long count = 0;
    long bottomRow = 0;
};

class UsgsDemSource : public ElevationSource {
public:
    bool open(const std::string &path, std::string &error) override
    {
        path_ = path;
        return parse(false, error);
    }

    bool map(std::string &error) override { return parse(true, error); }
    void unmap() override
    {
        values_.clear();
        values_.shrink_to_fit();
        mapped_ = false;
    }
    bool mapped() const override { return mapped_; }

    void readRow(int row, int left, int count, double *values, std::uint8_t *noData) const override
    {
        for (int i = 0; i < count; ++i) {
            const Profile &p = profiles_[std::size_t(left + i)];
            const long k = p.bottomRow - row; // the value's place in its profile
            const int v = k >= 0 && k < p.count ? values_[p.first + std::size_t(k)] : NO_DATA;
            noData[i] = v == NO_DATA;
            values[i] = noData[i] ? NO_DATA : v * zScale_ + p.datum;
        }
    }

    // From the values the file holds, not from every cell of the grid,
    // which may be far larger.
    bool valueRange(double &low, double &high) const override
    {
        bool any = false;
        for (const Profile &p : profiles_)
            for (long k = 0; k < p.count; ++k) {
                const int v = values_[p.first + std::size_t(k)];
                if (v == NO_DATA)
                    continue;
                const double value = v * zScale_ + p.datum;
                low = any ? std::min(low, value) : value;
                high = any ? std::max(high, value) : value;
                any = true;
            }
        return any;
    }

private:
    // Reads the A record and every profile; with `keep`, also keeps the
    // elevations.
    bool parse(bool keep, std::string &error)
    {
        MappedFile file;
        if (!file.open(path_, MAX_FILE_BYTES, error))
            return false;
        const std::uint8_t *a = file.data();
        if (file.size() < RECORD) {
            error = path_ + ": shorter than a DEM's first record";
            return false;
        }
        long system = 0, zone = 0, groundUnits = 0, columns = 0, rows = 0;
        double dx = 0, dy = 0, dz = 0;
        if (!field(a, 156, 6, system) || !field(a, 162, 6, zone) || !field(a, 528, 6, groundUnits) ||
            !field(a, 816, 12, dx) || !field(a, 828, 12, dy) || !field(a, 840, 12, dz) || !field(a, 852, 6, rows) ||
            !field(a, 858, 6, columns)) {
            error = path_ + ": not a USGS DEM A record";
            return false;
        }
        const bool geographic = system == 0 && groundUnits == 3;
        const bool utm = system == 1 && (groundUnits == 1 || groundUnits == 2) && zone >= 1 && zone <= 60;
        if ((!geographic && !utm) || dx <= 0 || dy <= 0 || dz <= 0 || columns < 1 || columns > MAX_SIDE || rows != 1) {
            error = path_ + ": a DEM this handler does not read (reference system, units or spacing)";
            return false;
        }
        Tokens t(a, file.size(), RECORD);
        // Grown as the profiles are read, so that a count in the A record
        // costs nothing until the file bears it out.
        std::vector<Profile> profiles;
        std::vector<std::int16_t> values;
        double minY = 0, maxY = 0;
        for (long c = 0; c < columns; ++c) {
            Profile p;
            long id1 = 0, id2 = 0, m = 0, n = 0;
            double low = 0, high = 0;
            if (!t.integer(id1) || !t.integer(id2) || !t.integer(m) || !t.integer(n) || !t.real(p.x) || !t.real(p.y) ||
                !t.real(p.datum) || !t.real(low) || !t.real(high) || m < 1 || m > MAX_SIDE || n != 1) {
                error = path_ + ": profile " + std::to_string(c + 1) + " is damaged or missing";
                return false;
            }
            // Every elevation it can give must be a number.
            if (!std::isfinite(32768 * dz + std::abs(p.datum))) {
                error = path_ + ": profile " + std::to_string(c + 1) + " has elevations beyond any number";
                return false;
            }
            p.count = m;
            p.first = values.size();
            for (long k = 0; k < m; ++k) {
                long v = 0;
                if (!t.integer(v) || v < -32768 || v > 32767) {
                    error = path_ + ": profile " + std::to_string(c + 1) + " is cut short";
                    return false;
                }
                if (keep)
                    values.push_back(std::int16_t(v));
            }
            const double top = p.y + double(m - 1) * dy;
            minY = c == 0 ? p.y : std::min(minY, p.y);
            maxY = c == 0 ? top : std::max(maxY, top);
            profiles.push_back(p);
        }
        const double span = std::round((maxY - minY) / dy) + 1;
        if (!(span >= 1 && span <= MAX_SIDE && double(columns) * span <= 4e8)) {
            error = path_ + ": impossible grid size";
            return false;
        }
        if (keep && width != 0 && (width != int(columns) || height != int(span))) {
            error = path_ + ": changed since it was opened";
            return false;
        }
        width = int(columns);
        height = int(span);
        zScale_ = dz;
        const double unit = geographic ? 1.0 / 3600.0 : 1.0;
        west = profiles[0].x * unit;
        east = west + width * dx * unit;
        south = minY * unit;
        north = south + height * dy * unit;
        if (!std::isfinite(west) || !std::isfinite(east) || !std::isfinite(south) || !std::isfinite(north)) {
            error = path_ + ": bounds beyond any map";
            return false;
        }
        if (geographic) {
            clause = "CoordSys Earth Projection 1, 62";
        } else {
            char text[128];
            std::snprintf(text, sizeof text, "CoordSys Earth Projection 8, 62, \"%s\", %d, 0, 0.9996, 500000, 0",
                          groundUnits == 1 ? "ft" : "m", int(zone * 6 - 183));
            clause = text;
        }
        // The row of each profile's first (southern) value: its top lies at
        // or below maxY, so all its values fall inside the grid.
        for (Profile &p : profiles)
            p.bottomRow = std::lround((maxY - p.y) / dy);
        profiles_ = std::move(profiles);
        if (!keep)
            return true;
        values_ = std::move(values);
        mapped_ = true;
        return true;
    }

    std::string path_;
    std::vector<Profile> profiles_;
    std::vector<std::int16_t> values_;
    double zScale_ = 1;
    bool mapped_ = false;
};

} // namespace

std::unique_ptr<ElevationSource> makeUsgsDemSource() { return std::make_unique<UsgsDemSource>(); }
