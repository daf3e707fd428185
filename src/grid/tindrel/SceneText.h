#pragma once
// The text files beside a scene (header, palette, stretch): their names,
// their lines and the fields of a line.

#include "platform/RegularFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tindrel {

// Characters kept of one line; the rest of a longer line is dropped, so
// that it cannot pass for a line of its own.
constexpr std::size_t LINE_LIMIT = 100;
// The largest side file read: a palette may list its entries many times
// over, but a file beyond this is refused rather than read to its end.
constexpr std::int64_t MAX_TEXT_FILE_BYTES = std::int64_t(16) << 20;

// The file beside `image` with the extension (".hdr", ".clr", ".stx") in
// place of the image's own; the folder and base name are kept.
std::string sideFileName(const std::string &image, const char *extension);

// The lines of a file or of a text held in memory, one at a time, without
// their line ends (LF or CR LF) and cut to LINE_LIMIT characters.
class TextLines {
public:
    explicit TextLines(std::string_view text) : text_(text) {}
    // A regular file of at most MAX_TEXT_FILE_BYTES; `opened()` tells
    // whether it could be opened (a pipe or a device cannot), `tooLarge()`
    // whether it was refused for its size.
    explicit TextLines(const std::string &path);
    TextLines(const TextLines &) = delete;
    TextLines &operator=(const TextLines &) = delete;

    bool opened() const { return !isFile_ || opened_; }
    bool tooLarge() const { return file_.failure() == platform::RegularFile::Failure::TooLarge; }
    // False at the end, or when the file could not be read to its end
    // (then `failed()`).
    bool next(std::string &line);
    bool failed() const { return failed_; }

private:
    int get();

    platform::RegularFile file_;
    bool isFile_ = false, opened_ = false, failed_ = false;
    std::array<char, 4096> buffer_ {};
    std::string_view text_; // held text, or what of the buffer is unread
    std::size_t at_ = 0;
};

inline bool isComment(std::string_view line) { return !line.empty() && line.front() == '!'; }

// A decimal integer at the start of `text` (white space skipped first, a
// sign allowed). `digits` tells whether any digit was there; false is
// returned when the number does not fit 32 bits.
bool leadingInteger(std::string_view text, std::int32_t &value, bool &digits);

// Field `n` (counted from 1, white space between fields) read as a decimal
// integer; -1 when the line has no such field or it does not begin with a
// number that fits 32 bits.
std::int32_t field(std::string_view line, int n);

} // namespace tindrel
