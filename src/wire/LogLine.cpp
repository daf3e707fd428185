/*
 * Turns frame bodies into flight-log lines and back: formatLine writes the tag and each body byte
 * in decimal, and parseLine checks a line strictly and rebuilds the body, reading each value with
 * readNumber.
 */
#include "LogLine.h"

#include <cstdio>
#include <cstring>

namespace flightlog {

std::size_t formatLine(const char *tag, const wire::FrameBody &body, char (&out)[MAX_WRITTEN])
{
    const int length = body.length() < wire::MAX_LENGTH ? body.length() : wire::MAX_LENGTH;
    int at = std::snprintf(out, 9, "%s", tag);
    for (int i = 0; i < length; ++i)
        at += std::snprintf(out + at, sizeof out - std::size_t(at), ",%d", body[std::size_t(i)]);
    out[at++] = '\r';
    out[at++] = '\n';
    return std::size_t(at);
}

namespace {

// A run of decimal digits at `at`, no sign, no spaces: false when there is
// none or it passes `limit`.
bool readNumber(const char *&at, const char *end, int limit, int &value)
{
    const char *start = at;
    value = 0;
    // The limit is checked after each digit, so the value never grows far enough to overflow;
    // leading zeros are taken.
    for (; at < end && *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + (*at - '0');
        if (value > limit)
            return false;
    }
    return at != start;
}

} // namespace

bool parseLine(const char *line, std::size_t count, wire::FrameBody &body)
{
    static constexpr char TAG[] = "#DATA";
    constexpr std::size_t TAG_LENGTH = sizeof TAG - 1;
    if (count < TAG_LENGTH || std::memcmp(line, TAG, TAG_LENGTH) != 0)
        return false;
    const char *end = line + count;
    if (end > line && end[-1] == '\r')
        --end;
    const char *at = line + TAG_LENGTH;
    int digit = 0;
    if (!readNumber(at, end, 9, digit) || at == end || *at != ',')
        return false;
    int n = 0;
    while (at < end) {
        if (*at++ != ',' || n == wire::MAX_LENGTH)
            return false;
        int value = 0;
        if (!readNumber(at, end, 255, value))
            return false;
        body[std::size_t(n++)] = std::uint8_t(value);
    }
    // E.g. "#DATA1,4,241,245,170" fills four bytes and passes, since the first is 4; a trailing
    // comma fails in readNumber, and a fifth value fails here.
    return n >= 2 && body.length() == n;
}

} // namespace flightlog
