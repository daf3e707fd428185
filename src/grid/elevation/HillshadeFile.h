#pragma once
// The hillshade file beside an elevation grid (".mih"): two 32-bit words,
// the grid's width and height, then one 16-bit shade a cell, row by row.
// It is usable only when it matches the grid and holds every cell.

#include <cstdint>
#include <string>
#include <vector>

// The grid file's name with ".mih" for its extension.
std::string hillshadePathFor(const std::string &gridPath);
bool hillshadeUsable(const std::string &path, int width, int height);
// Every cell's shade; false (and `shades` empty) when the file is not usable.
bool loadHillshade(const std::string &path, int width, int height, std::vector<std::int16_t> &shades);

// A hillshade file being written, cell by cell; its header is written when
// it is finished.
class HillshadeWriter {
public:
    ~HillshadeWriter() { finish(); }
    // False when the file cannot be made at its full size.
    bool open(const std::string &path, int width, int height);
    bool isOpen() const { return fd_ >= 0; }
    bool set(int column, int row, std::int32_t shade); // clamped to 16 bits
    // Writes the header and closes; false when the header did not go in.
    bool finish();

private:
    int fd_ = -1;
    int width_ = 0, height_ = 0;
};
