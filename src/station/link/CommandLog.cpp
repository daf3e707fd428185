#include "CommandLog.h"

#include <cstdio>

namespace commandlog {

QString formatLine(const std::array<std::int32_t, 6> &clock, const std::int32_t *bytes, int count)
{
    // The clock holds hour, minute, second, month, day, year. Each field is
    // two digits so that every line keeps its fixed width.
    auto two = [](std::int32_t v) { return ((v % 100) + 100) % 100; };
    QString line = QString::asprintf("%02d-%02d-%02d %02d:%02d:%02d", two(clock[5]), two(clock[3]),
                                     two(clock[4]), two(clock[0]), two(clock[1]), two(clock[2]));
    for (int i = 0; i < count; ++i)
        line += QString::asprintf(",%02X", static_cast<unsigned>(bytes[i]) & 0xFFu);
    line += QStringLiteral("\r\n");
    return line;
}

bool append(const QString &line, const char *path)
{
    std::FILE *file = std::fopen(path, "ab");
    if (!file)
        return false;
    bool ok = true;
    if (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0) {
        static const unsigned char bom[2] = {0xFF, 0xFE};
        ok = std::fwrite(bom, 1, 2, file) == 2;
    }
    QByteArray utf16;
    utf16.reserve(line.size() * 2);
    for (QChar c : line) {
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
        utf16.append(static_cast<char>(c.unicode() >> 8));
    }
    ok = ok && std::fwrite(utf16.constData(), 1, static_cast<std::size_t>(utf16.size()), file) ==
                   static_cast<std::size_t>(utf16.size());
    return std::fclose(file) == 0 && ok;
}

} // namespace commandlog
