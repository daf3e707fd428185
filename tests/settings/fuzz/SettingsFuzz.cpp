// Fuzzing Setting.ini: the input is the file's bytes. Whatever it holds,
// every field ends within its range, and the record written back reads as
// itself.
#include "settings/Settings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Settings settings;
    parseSettings(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), settings);
    for (int f = 0; f < Settings::FIELDS; ++f)
        if (settings.values[std::size_t(f)] < Settings::RANGES[f].lowest ||
            settings.values[std::size_t(f)] > Settings::RANGES[f].highest)
            std::abort();
    Settings back;
    back.values.fill(0);
    if (!parseSettings(settingsBytes(settings), back).isEmpty() || back.values != settings.values)
        std::abort();
    return 0;
}
