// The settings file: read line by line, written exactly, replaced safely.
#include "settings/Settings.h"
#include "Files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray utf16(const QString &text, bool bom = true)
{
    QByteArray bytes = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

const QString WRITTEN = QStringLiteral("[Setting]\r\nLanguage=1\r\nCom=0\r\nBaud=0\r\nReplaySpeed=8\r\nTelemetryRate=0\r\n"
                                       "RCRate=8\r\nInstSetting=2\r\nMixControl=0\r\nLat=25\r\nLon=110\r\nAlti=200\r\n"
                                       "LineSpacing=200\r\nDisBuffer=200\r\nSoundON=0\r\n");

TEST(Settings, ReadByLinePosition)
{
    QTemporaryDir dir;
    const Settings defaults;
    EXPECT_EQ(defaults.values, (std::array<int, 14> {1, 0, 0, 8, 0, 8, 2, 0, 25, 110, 200, 200, 200, 0}));
    Settings none;
    LoadSettings(none, dir.filePath("absent.ini"));
    EXPECT_EQ(none.values, defaults.values);

    struct Case {
        const char *name;
        QString text;
        std::map<Settings::Field, int> expected; // fields that differ from the defaults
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
    for (const Case &c : cases) {
        QByteArray bytes = utf16(c.text);
        if (QByteArray(c.name).startsWith("an odd byte"))
            bytes.append('\x0A');
        const QString path = writeFile(dir, "Setting.ini", bytes);
        Settings s;
        LoadSettings(s, path);
        Settings expected;
        for (const auto &[field, value] : c.expected)
            expected[field] = value;
        EXPECT_EQ(s.values, expected.values) << c.name;
    }
}

TEST(Settings, WrittenExactlyAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Setting.ini");
    Settings s;
    ASSERT_TRUE(SaveSettings(s, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), utf16(WRITTEN));
    file.close();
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
    tiny.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    Settings other;
    const bool written = SaveSettings(other, path);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    Settings back;
    LoadSettings(back, path);
    EXPECT_EQ(back[Settings::Com], 5);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"Setting.ini"}); // no leftovers
}

TEST(Settings, WholeNumbersFromText)
{
    const std::pair<const char *, int> cases[] = {{"25.678", 25}, {" -7x", -7}, {"+12", 12}, {"abc", 0},
                                                  {"", 0},         {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    for (const auto &[text, value] : cases)
        EXPECT_EQ(readWholeNumber(QString::fromLatin1(text)), value) << text;
}

} // namespace
