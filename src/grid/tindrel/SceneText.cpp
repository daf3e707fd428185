/*
 * Names the side files of a scene and reads their text. TextLines hands out bytes from a held text
 * or from a 4096-byte buffer that get() refills from the file, next() gathers them into lines, and
 * field() cuts a line at white space and reads one field through leadingInteger.
 */
#include "SceneText.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace tindrel {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

} // namespace

// Only a dot after the last slash starts an extension: "dir/scene.bil" gives "dir/scene.hdr",
// while "v1.0/scene" gives "v1.0/scene.hdr".
std::string sideFileName(const std::string &image, const char *extension)
{
    const std::size_t slash = image.find_last_of('/');
    const std::size_t dot = image.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? image.substr(0, dot) : image) + extension;
}

TextLines::TextLines(const std::string &path) : isFile_(true)
{
    // Only a regular file: a pipe or a device could keep the reader
    // waiting, or never end.
    std::string error;
    opened_ = file_.open(path, MAX_TEXT_FILE_BYTES, error);
}

int TextLines::get()
{
    // A read error marks the file failed and leaves no text, so from then on get() gives EOF.
    if (at_ == text_.size() && isFile_ && opened_ && !failed_) {
        std::string error;
        const std::int64_t n = file_.read(buffer_.data(), std::int64_t(buffer_.size()), error);
        failed_ = n < 0;
        text_ = std::string_view(buffer_.data(), std::size_t(std::max<std::int64_t>(n, 0)));
        at_ = 0;
    }
    // Read through unsigned char, so that byte 255 is not taken for EOF.
    return at_ < text_.size() ? static_cast<unsigned char>(text_[at_++]) : EOF;
}

bool TextLines::next(std::string &line)
{
    line.clear();
    int c = get();
    if (c == EOF)
        return false;
    // One more than the limit, so that a CR before the LF can still go.
    for (; c != EOF && c != '\n'; c = get())
        if (line.size() <= LINE_LIMIT)
            line += char(c);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > LINE_LIMIT)
        line.resize(LINE_LIMIT);
    return true;
}

bool leadingInteger(std::string_view text, std::int32_t &value, bool &digits)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The negative limit is one larger, so that "-2147483648" fits while "2147483648" does not.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long v = 0;
    digits = false;
    bool fits = true;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Past the limit the sum stops growing, so v cannot overflow, while the remaining digits
        // are still passed over.
        if (fits) {
            v = v * 10 + (text[i] - '0');
            fits = v <= limit;
        }
    }
    value = fits ? static_cast<std::int32_t>(negative ? -v : v) : 0;
    return fits;
}

std::int32_t field(std::string_view line, int n)
{
    std::size_t i = 0;
    for (int k = 1;; ++k) {
        while (i < line.size() && isSpace(line[i]))
            ++i;
        if (i == line.size())
            return -1;
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i]))
            ++i;
        if (k == n) {
            std::int32_t value = 0;
            bool digits = false;
            // Only the number leading the field counts: "12x" gives 12, "x12" gives -1.
            return leadingInteger(line.substr(start, i - start), value, digits) && digits ? value : -1;
        }
    }
}

} // namespace tindrel
