/*
 * Reads JSON as a stream of tokens, from a buffer refilled in 1 MiB pieces from a source or from
 * text given whole. Callers peek at a value's kind, enter objects and arrays, walk them with
 * nextKey or nextElement until these return false, and read or skip each value. first_ holds one
 * flag per open level, saying whether that level's first item is still to come. The first failure
 * is kept with its byte offset, and every later call returns false.
 */
#include "JsonStream.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr std::size_t CHUNK = 1 << 20;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void appendUtf8(QByteArray &out, unsigned code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | code >> 6)).append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xE0 | code >> 12)).append(char(0x80 | (code >> 6 & 0x3F))).append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

JsonStream::JsonStream(Source source) : source_(std::move(source)), buffer_(CHUNK) {}

// ended_ is set, so refill never calls the empty source.
JsonStream::JsonStream(const QByteArray &text) : buffer_(text.begin(), text.end()), end_(buffer_.size()), ended_(true)
{}

bool JsonStream::fail(const QString &why)
{
    if (!failed_) {
        failed_ = true;
        // consumed_ counts the bytes dropped by earlier refills, so the offset counts from the
        // start of the whole input.
        error_ = QStringLiteral("%1 (at byte %2)").arg(why).arg(consumed_ + std::int64_t(at_));
    }
    return false;
}

bool JsonStream::refill()
{
    if (ended_ || failed_)
        return false;
    consumed_ += std::int64_t(at_);
    // Unread bytes move to the front, so a token split across two pieces is whole after the
    // refill. Example: with at_ 1000 and end_ 1048576, 1047576 bytes move and the source fills the
    // last 1000.
    std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
    end_ -= at_;
    at_ = 0;
    QString why;
    const std::int64_t n = source_(buffer_.data() + end_, std::int64_t(buffer_.size() - end_), why);
    if (n < 0) {
        ended_ = true;
        failed_ = sourceFailed_ = true;
        error_ = why;
        return false;
    }
    if (n == 0)
        ended_ = true;
    end_ += std::size_t(n);
    return n > 0;
}

int JsonStream::peekChar()
{
    for (;;) {
        // Skips white space, refilling as needed, and leaves the next character unread; -1 means
        // the input is spent.
        while (at_ < end_ && isSpace(buffer_[at_]))
            ++at_;
        if (at_ < end_)
            return static_cast<unsigned char>(buffer_[at_]);
        if (!refill())
            return -1;
    }
}

int JsonStream::takeChar()
{
    if (at_ >= end_ && !refill())
        return -1;
    // Unlike peekChar it skips no white space, since string contents need every byte.
    return static_cast<unsigned char>(buffer_[at_++]);
}

bool JsonStream::expect(char c)
{
    if (failed_)
        return false;
    if (peekChar() != static_cast<unsigned char>(c))
        return fail(QStringLiteral("expected '%1'").arg(QLatin1Char(c)));
    ++at_;
    return true;
}

JsonStream::Kind JsonStream::peek()
{
    if (failed_)
        return NONE;
    switch (peekChar()) {
    case '{':
        return OBJECT;
    case '[':
        return ARRAY;
    case '"':
        return STRING;
    case 't':
    case 'f':
    case 'n':
        return LITERAL;
    case -1:
        return NONE;
    // Any other character is taken for a number, so stray text fails in readNumber as "expected a
    // number".
    default:
        return NUMBER;
    }
}

bool JsonStream::enter(char open)
{
    if (first_.size() >= MAX_DEPTH)
        return fail(QStringLiteral("nested more than %1 deep").arg(MAX_DEPTH));
    if (!expect(open))
        return false;
    first_.push_back(true);
    return true;
}

bool JsonStream::enterObject() { return enter('{'); }

bool JsonStream::enterArray() { return enter('['); }

bool JsonStream::nextItem(char close)
{
    if (failed_ || first_.empty())
        return false;
    const int c = peekChar();
    if (c == static_cast<unsigned char>(close)) {
        ++at_;
        first_.pop_back();
        return false;
    }
    // A comma is required before every item but the first. Example: "[1,2]" takes 1 without a
    // comma and 2 after one, then ']' pops the level and returns false; "[]" returns false at
    // once.
    if (!first_.back() && !expect(','))
        return false;
    first_.back() = false;
    return true;
}

bool JsonStream::nextKey(QByteArray &key) { return nextItem('}') && readString(key) && expect(':'); }

bool JsonStream::nextElement() { return nextItem(']'); }

bool JsonStream::readNumber(double &value)
{
    if (failed_)
        return false;
    char text[64];
    std::size_t n = 0;
    peekChar(); // white space before it
    for (;;) {
        if (at_ >= end_ && !refill())
            break;
        const char c = buffer_[at_];
        if (!(c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' || (c >= '0' && c <= '9')))
            break;
        // More than 64 number characters fail here rather than overrun the local buffer.
        if (n == sizeof text)
            return fail(QStringLiteral("a number too long"));
        text[n++] = c;
        ++at_;
    }
    // from_chars must use every gathered character and does not accept a leading '+', so "+1" or
    // "1.2.3" fails; overflow and non-finite results fail too.
    const auto [end, problem] = std::from_chars(text, text + n, value);
    if (n == 0 || problem != std::errc() || end != text + n || !std::isfinite(value))
        return fail(QStringLiteral("expected a number"));
    return true;
}

bool JsonStream::readString(QByteArray &out, int limit)
{
    out.clear();
    if (!expect('"'))
        return false;
    for (;;) {
        int c = takeChar();
        if (c < 0)
            return fail(QStringLiteral("a string does not end"));
        if (c == '"')
            return true;
        if (c == '\\') {
            c = takeChar();
            static const char plain[] = "\"\\/bfnrt", meant[] = "\"\\/\b\f\n\r\t";
            // c > 0 is checked because strchr finds the terminator when asked for 0. The escape's
            // index in plain picks its meaning in meant, so 'n' gives a newline.
            if (c > 0 && c != 'u' && std::strchr(plain, c)) {
                c = meant[std::strchr(plain, c) - plain];
            } else if (c == 'u') {
                unsigned code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = takeChar();
                    const int digit = h >= '0' && h <= '9'   ? h - '0'
                                      : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                      : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                             : -1;
                    if (digit < 0)
                        return fail(QStringLiteral("a bad \\u escape"));
                    code = code * 16 + unsigned(digit);
                }
                if (out.size() < limit)
                    appendUtf8(out, code);
                continue;
            } else {
                return fail(QStringLiteral("a bad escape"));
            }
        } else if (c < 0x20) {
            return fail(QStringLiteral("a control character in a string"));
        }
        // Past `limit` bytes the string is still read to its closing quote but no longer kept;
        // skipValue passes 0 to keep nothing.
        if (out.size() < limit)
            out.append(char(c));
    }
}

bool JsonStream::skipValue()
{
    QByteArray ignored;
    double number = 0;
    switch (peek()) {
    case OBJECT:
        if (!enterObject())
            return false;
        while (nextKey(ignored))
            if (!skipValue())
                return false;
        return !failed_;
    case ARRAY:
        if (!enterArray())
            return false;
        while (nextElement())
            if (!skipValue())
                return false;
        return !failed_;
    case STRING:
        return readString(ignored, 0);
    case LITERAL:
        // The first character picks the word, and then each of its characters must follow, so
        // "nul" fails as "expected null".
        for (const char *word : {"true", "false", "null"}) {
            if (peekChar() != static_cast<unsigned char>(word[0]))
                continue;
            for (const char *w = word; *w; ++w)
                if (takeChar() != static_cast<unsigned char>(*w))
                    return fail(QStringLiteral("expected %1").arg(QLatin1String(word)));
            return true;
        }
        return fail(QStringLiteral("expected a value"));
    case NUMBER:
        return readNumber(number);
    case NONE:
        break;
    }
    return fail(QStringLiteral("expected a value"));
}

// True only when there is no failure and nothing but white space is left.
bool JsonStream::atEnd() { return !failed_ && peekChar() < 0; }
