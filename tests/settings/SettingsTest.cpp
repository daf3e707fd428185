// The settings file: read line by line, written exactly, replaced safely.
#include "settings/Settings.h"
#include "Files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the file bytes the settings reader expects: each UTF-16 code unit is written low byte
// first, so 'L' (0x4C) becomes 4C 00, and the FF FE byte-order mark comes first unless bom is
// false.
QByteArray utf16(const QString &text, bool bom = true)
{
    QByteArray bytes = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The exact text SaveSettings writes for a default Settings: a header line, then fourteen key
// lines in field order, each ending CRLF, with values matching the defaults checked just below.
const QString WRITTEN =
    QStringLiteral("[Setting]\r\nLanguage=1\r\nCom=0\r\nBaud=0\r\nReplaySpeed=8\r\nTelemetryRate=0\r\n"
                   "RCRate=8\r\nInstSetting=2\r\nMixControl=0\r\nLat=25\r\nLon=110\r\nAlti=200\r\n"
                   "LineSpacing=200\r\nDisBuffer=200\r\nSoundON=0\r\n");

// Fields are filled by the position of each line that holds '=', not by the key's name. For
// example, Language=0, Baud=1, Com=4 sets Language 0, Com 1 and Baud 4.
TEST(Settings, ReadByLinePosition)
{
    QTemporaryDir dir;
    const Settings defaults;
    EXPECT_EQ(defaults.values, (std::array<int, 14> {1, 0, 0, 8, 0, 8, 2, 0, 25, 110, 200, 200, 200, 0}));
    Settings none;
    // A missing file is not an error for the values: every field keeps its default.
    LoadSettings(none, dir.filePath("absent.ini"));
    EXPECT_EQ(none.values, defaults.values);

    struct Case {
        const char *name;
        QString text;
        std::map<Settings::Field, int> expected; // fields that differ from the defaults
        // clang-format off
    } cases[] = {
        {"keys in another order", "[Setting]\r\nLanguage=0\r\nBaud=1\r\nCom=4\r\n",
         {{Settings::Language, 0}, {Settings::Com, 1}, {Settings::Baud, 4}}},
        {"spaces around =", "[Setting]\r\nLanguage = 1\r\n Com = 3 \r\n", {{Settings::Com, 3}}},
        {"a fifteenth line", WRITTEN.chopped(2) + "7\r\nExtra=99\r\n", {{Settings::SoundON, 7}}},
        {"lines without = take no field", "[Setting]\r\nnothing here\r\nLanguage=0\r\n", {{Settings::Language, 0}}},
        {"a value that is not a number keeps its field and its place", "Language=x\r\nCom=-2\r\nBaud=5z\r\n",
         {{Settings::Com, -2}, {Settings::Baud, 5}}},
        {"LF alone ends a line too", "Language=0\nCom=6\n", {{Settings::Language, 0}, {Settings::Com, 6}}},
        {"a last line without LF is not read", "Language=0\r\nCom=6", {{Settings::Language, 0}}},
        {"a stored Baud of 2", "Language=1\r\nCom=0\r\nBaud=2\r\n", {{Settings::Baud, 2}}},
        {"an overlong line is cut, not overrun", "Language=0" + QString(400, 'x') + "\r\nCom=1\r\n",
         {{Settings::Language, 0}, {Settings::Com, 1}}},
        {"an odd byte at the end is left", "Language=0\r\n", {{Settings::Language, 0}}},
    };
    // clang-format on
    for (const Case &c : cases) {
        // The bytes are rebuilt for each case, so only the odd-byte case gets the extra 0x0A. That
        // byte makes the byte count odd and must not be read as a character.
        QByteArray bytes = utf16(c.text);
        if (QByteArray(c.name).startsWith("an odd byte"))
            bytes.append('\x0A');
        const QString path = writeFile(dir, "Setting.ini", bytes);
        Settings s;
        LoadSettings(s, path);
        // Starts from defaults so each case lists only the fields it changes. In the non-number
        // case, Language stays 1 yet still uses up the first position, which is why Com=-2 lands
        // on Com.
        Settings expected;
        for (const auto &[field, value] : c.expected)
            expected[field] = value;
        EXPECT_EQ(s.values, expected.values) << c.name;
    }
}

// A value out of its field's range is read as the field's default; every
// other line of the file still counts.
TEST(Settings, OutOfRangeValuesTakeTheirDefaultAndKeepTheRest)
{
    // The cases test each bound from both sides. For example, Com accepts 1023 and -1 but not
    // 1024; Alti accepts -500 but not -501. Language, Baud and SoundON keep even 2147483647, -7
    // and 99.
    QTemporaryDir dir;
    // In range, and none the default.
    const std::array<int, Settings::FIELDS> chosen {0, 5, 1, 3, 2, 4, 1, 3, 30, 100, 500, 50, 60, 1};
    struct Case {
        Settings::Field field;
        const char *value;
        bool inRange;
    } cases[] = {
        {Settings::Com, "2147483647", false},
        {Settings::Com, "1024", false},
        {Settings::Com, "1023", true},
        {Settings::Com, "-1", true},
        {Settings::ReplaySpeed, "12", false},
        {Settings::ReplaySpeed, "11", true},
        {Settings::TelemetryRate, "10", false},
        {Settings::RCRate, "9", false},
        {Settings::InstSetting, "4", false},
        {Settings::MixControl, "4", false},
        {Settings::Lat, "91", false},
        {Settings::Lat, "-90", true},
        {Settings::Lat, "-91", false},
        {Settings::Lon, "181", false},
        {Settings::Lon, "-180", true},
        {Settings::Alti, "15001", false},
        {Settings::Alti, "-500", true},
        {Settings::Alti, "-501", false},
        {Settings::LineSpacing, "0", false},
        {Settings::LineSpacing, "15000", true},
        {Settings::DisBuffer, "99999999999", false},
        {Settings::DisBuffer, "-2147483648", false},
        {Settings::Language, "2147483647", true},
        {Settings::Baud, "-7", true},
        {Settings::SoundON, "99", true},
    };
    for (const Case &c : cases) {
        // A full fourteen-line file in which only the field under test carries the case value. The
        // other lines take their chosen values, so they show that one bad line disturbs nothing
        // else.
        QString text = QStringLiteral("[Setting]\r\n");
        for (int f = 0; f < Settings::FIELDS; ++f)
            text += QStringLiteral("%1=%2\r\n")
                        .arg(QLatin1String(Settings::KEYS[f]))
                        .arg(f == c.field ? QLatin1String(c.value) : QString::number(chosen[std::size_t(f)]));
        Settings s;
        const QStringList problems = LoadSettings(s, writeFile(dir, "Setting.ini", utf16(text)));
        std::array<int, Settings::FIELDS> expected = chosen;
        // An accepted value must read back as written; a rejected one falls to the field's
        // default, as read from a fresh Settings.
        expected[c.field] = c.inRange ? QByteArray(c.value).toInt() : Settings().values[c.field];
        EXPECT_EQ(s.values, expected) << Settings::KEYS[c.field] << "=" << c.value;
        // Each rejected value yields exactly one problem message; an accepted one yields none.
        EXPECT_EQ(problems.size(), c.inRange ? 0 : 1) << Settings::KEYS[c.field] << "=" << c.value;
    }
}

// Only a regular file is read: a FIFO, a device or a folder by that name
// neither holds the start up nor fills the memory; the defaults apply.
TEST(Settings, WhatIsNotARegularFileIsNotRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.ini");
    // Opening a FIFO for reading would wait for a writer, so the reader must refuse it before it
    // blocks.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.ini");
    // A link to /dev/zero gives an endless stream of bytes; reading it whole would never stop or
    // fill memory.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    for (const QString &path : {fifo, zero, dir.path()}) {
        Settings s;
        const QStringList problems = LoadSettings(s, path);
        EXPECT_EQ(s.values, Settings().values) << path.toStdString();
        ASSERT_EQ(problems.size(), 1) << path.toStdString();
        EXPECT_TRUE(problems[0].contains("not a regular file")) << problems[0].toStdString();
    }
    // A long file is read only as far as its settings go.
    QByteArray bytes = utf16(WRITTEN.chopped(2) + "1\r\n");
    const QString path = writeFile(dir, "long.ini", bytes);
    // Growing the file to 4 GiB adds zero bytes after the settings lines without using disk space.
    // The read must end once the fourteen fields are filled.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 1LL << 32), 0); // a hole, no disk
    Settings s;
    // The trailing zeros cause no problem message, and SoundON still reads 1 from its line
    // "SoundON=01".
    EXPECT_TRUE(LoadSettings(s, path).isEmpty());
    EXPECT_EQ(s[Settings::SoundON], 1);
}

TEST(Settings, WrittenExactlyAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Setting.ini");
    Settings s;
    ASSERT_TRUE(SaveSettings(s, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A default save must match byte for byte: the byte-order mark, then the UTF-16 of WRITTEN.
    EXPECT_EQ(file.readAll(), utf16(WRITTEN));
    file.close();
    // Both new values are inside their ranges (Lat accepts down to -90), so the round trip must
    // keep them unchanged.
    s[Settings::Lat] = -33;
    s[Settings::SoundON] = 1;
    ASSERT_TRUE(SaveSettings(s, path));
    Settings back;
    LoadSettings(back, path);
    EXPECT_EQ(back.values, s.values);
}

TEST(Settings, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Setting.ini");
    Settings s;
    s[Settings::Com] = 5;
    ASSERT_TRUE(SaveSettings(s, path));
    // A disk that fills up after a few bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    // 40 bytes is far less than the roughly 400 bytes of a full settings file, so the save fails
    // partway through.
    tiny.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    Settings other;
    const bool written = SaveSettings(other, path);
    // The limit is restored before any check, so a failing expectation cannot leave later file
    // writes capped.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    Settings back;
    LoadSettings(back, path);
    // Com is still 5, so the earlier file survived the failed save whole.
    EXPECT_EQ(back[Settings::Com], 5);
    // The failed save leaves no partial or temporary file next to the settings file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"Setting.ini"}); // no leftovers
}

// The cases show the reader skips leading spaces, takes a sign, and stops at the first non-digit.
// It gives 0 when no digits are found and clamps overflow to INT_MAX or INT_MIN.
TEST(Settings, WholeNumbersFromText)
{
    // clang-format off
    const std::pair<const char *, int> cases[] = {{"25.678", 25}, {" -7x", -7}, {"+12", 12}, {"abc", 0},
                                                  {"", 0},         {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    // clang-format on
    for (const auto &[text, value] : cases)
        EXPECT_EQ(readWholeNumber(QString::fromLatin1(text)), value) << text;
}

} // namespace
