#pragma once
// Lines of the station's 16-bit text files (Setting.ini, the language
// tables), read a unit at a time into a buffer of 128 units.

#include <string>

// Adds one unit to `line`. True when the unit was the LF that ends it:
// `line` then holds the line without its CR LF. A line longer than the
// buffer is cut, never overrun.
inline bool addLineUnit(std::u16string &line, char16_t unit)
{
    constexpr std::size_t LINE = 128;
    if (unit != u'\n') {
        if (line.size() < LINE - 1)
            line.push_back(unit);
        return false;
    }
    if (!line.empty() && line.back() == u'\r')
        line.pop_back();
    return true;
}
