/*
 * Converts between the engine's UTF-16 text and the handlers' UTF-8 text, replacing malformed
 * input with U+FFFD instead of failing. Also supplies a bounded copy into fixed 16-bit buffers and
 * a length count that accepts null.
 */
#pragma once
// The engine's 16-bit texts and the handlers' 8-bit ones (UTF-8 here).

#include <cstddef>
#include <string>

namespace gridtext {

// Reads up to `limit` units, stopping early at the first zero unit; a null pointer gives an empty
// string.
inline std::string toUtf8(const char16_t *text, std::size_t limit = std::string::npos)
{
    std::string out;
    if (!text)
        return out;
    for (std::size_t i = 0; i < limit && text[i]; ++i) {
        char32_t c = text[i];
        // A pair is joined only if both halves lie within the limit. For example, D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is encoded below as four bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < limit && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD; // a lone half of a pair
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// First measures the input up to `limit` bytes or the first NUL, so decoding never reads past
// either.
inline std::u16string toUtf16(const char *text, std::size_t limit = std::string::npos)
{
    std::u16string out;
    if (!text)
        return out;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    std::size_t n = 0;
    while (n < limit && s[n])
        ++n;
    for (std::size_t i = 0; i < n;) {
        char32_t c = s[i];
        // The lead byte gives the number of continuation bytes: 0xC3 >> 5 is 6, giving 1; 0xE2 >>
        // 4 is 14, giving 2; 0xF0 >> 3 is 30, giving 3. A continuation byte or 0xF8 and above
        // gives -1.
        int follow = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // For multi-byte leads this demands i + follow < n; the added 1 keeps ASCII from failing.
        // With n = 2 and lead 0xC3 at i = 1, 2 >= 2 holds, so the cut-off byte becomes U+FFFD.
        if (follow < 0 || i + std::size_t(follow) >= n + (follow == 0)) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // Keeps the lead's payload bits: 0x1F for two-byte forms, 0x0F for three-byte forms, 0x07
        // for four-byte forms.
        c &= follow == 0 ? 0x7F : (0x3F >> follow);
        bool ok = true;
        for (int k = 1; k <= follow; ++k) {
            if ((s[i + std::size_t(k)] & 0xC0) != 0x80)
                ok = false;
            c = (c << 6) | (s[i + std::size_t(k)] & 0x3F);
        }
        // Only the lead byte is consumed, so the byte that broke the sequence is decoded again as
        // a lead of its own.
        if (!ok) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += std::size_t(follow) + 1;
        // A code point above the 16-bit range is split back into a pair, the inverse of the join
        // in toUtf8.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// Copies at most `units` - 1 units and a terminator.
inline void copy16(char16_t *destination, const std::u16string &text, std::size_t units)
{
    // A null destination or a zero size writes nothing, not even a terminator.
    if (!destination || units == 0)
        return;
    // With units = 4 and a ten-unit text, three units are copied and the fourth slot gets the
    // terminator.
    const std::size_t n = std::min(text.size(), units - 1);
    for (std::size_t i = 0; i < n; ++i)
        destination[i] = text[i];
    destination[n] = 0;
}

inline std::size_t length16(const char16_t *text)
{
    std::size_t n = 0;
    while (text && text[n])
        ++n;
    return n;
}

} // namespace gridtext
