// The settings file and the two language tables.
#include "LanguageTable.h"
#include "Settings.h"
#include "Files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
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

struct Captions {
    std::map<std::pair<int, int>, QString> seen;
    LanguageTable::Captioner captioner()
    {
        return [this](int window, int id, const QString &caption) { seen[{window, id}] = caption; };
    }
};

TEST(Languages, StoredForm)
{
    const std::u16string english = LanguageTable::resource(LanguageTable::ENGLISH);
    const std::u16string chinese = LanguageTable::resource(LanguageTable::CHINESE);
    ASSERT_FALSE(english.empty());
    EXPECT_EQ(english[0], u'\uFEFF');
    EXPECT_EQ(english.substr(english.size() - 5), u"\r\nEND"); // nothing after END
    EXPECT_EQ(chinese.substr(chinese.size() - 5), u"END\r\n");
    EXPECT_NE(english.find(u"\r\nTable_3\r\n\uFEFFID_DIALOG_1=确定\r\n"), std::u16string::npos);
    EXPECT_NE(english.find(u"ID_DIALOG_1092=Route\r\n\r\n\r\nID_STRING_0="), std::u16string::npos);
    EXPECT_NE(chinese.find(u"ID_DIALOG_1092=航线规划\r\n\r\nID_STRING_0="), std::u16string::npos);
    EXPECT_TRUE(LanguageTable::resource(168).empty());
}

TEST(Languages, BothTablesLoad)
{
    LanguageTable table;
    Captions english;
    ASSERT_TRUE(table.LoadLanguageTable(0, LanguageTable::ENGLISH, english.captioner()));
    EXPECT_EQ(table.text(2), "Command <%s> is being sent.Retry Time is %d");
    EXPECT_EQ(table.text(6), "Disconect");
    EXPECT_EQ(table.text(40), QString::fromUtf8("Temp: %.1f\u2103"));
    EXPECT_EQ(table.text(77), "COM has  been opened!");
    EXPECT_EQ(table.text(96), "ELE AND AIL MIX(ALI&RUD NAV)");
    EXPECT_EQ(table.text(TEXT_LINK_LOST), "LINK LOST");
    EXPECT_EQ(table.text(TEXT_HIDE), "Hide");
    EXPECT_TRUE(table.text(TEXT_HIDE + 1).isEmpty());
    // Captions by window: main window, then the five pages.
    EXPECT_EQ(english.seen.at({0, 1008}), "Language");
    EXPECT_EQ(english.seen.at({0, 1}), QString::fromUtf8("确定"));
    EXPECT_EQ(english.seen.at({1, 1015}), "Disconnect");
    EXPECT_EQ(english.seen.at({2, 1502}), "Roaming");
    EXPECT_EQ(english.seen.at({3, 1069}), "Pitch Stability ");
    EXPECT_EQ(english.seen.at({4, 1102}), " PHO REV");
    EXPECT_EQ(english.seen.at({5, 1024}), "Descend Pt");
    EXPECT_EQ(english.seen.size(), 8u + 30 + 15 + 46 + 23 + 24);

    Captions chinese;
    ASSERT_TRUE(table.LoadLanguageTable(0, LanguageTable::CHINESE, chinese.captioner()));
    EXPECT_EQ(table.text(83), QString::fromUtf8("请先打开地图!!"));
    EXPECT_EQ(table.text(2), QString::fromUtf8("命令 <%s> 发送中.重试次数 %d."));
    EXPECT_EQ(chinese.seen.at({2, 1502}), QString::fromUtf8("抓手"));
    EXPECT_EQ(chinese.seen.size(), english.seen.size());
}

TEST(Languages, WalkRules)
{
    LanguageTable table;
    Captions captions;
    // Position k names whatever number its line carries; title (0) goes to
    // the main window from any section; odd lines are passed over.
    const std::u16string units = u"\uFEFFID_DIALOG_0=Station\r\nTable_1\r\n\uFEFFID_DIALOG_0=Title\r\n"
                                 u"ID_DIALOG_1007=Go\r\nID_STRING_5=five\r\nID_STRING_0=zero\r\nID_STRING_300=far\r\n"
                                 u"ID_STRING_x=bad\r\nID_OTHER_1=x\r\nID_STRING_7=" +
                                 std::u16string(300, u'y') + u"\r\nID_STRING_9 no equals\r\nEND\r\nID_STRING_1=after";
    table.load(units, 0, captions.captioner());
    EXPECT_EQ(table.text(0), "five");
    EXPECT_EQ(table.text(1), "zero");
    EXPECT_EQ(table.text(2).size(), 127 - 12); // the long line, cut at the line buffer
    EXPECT_TRUE(table.text(3).isEmpty());
    EXPECT_EQ(captions.seen.at({0, 0}), "Title");
    EXPECT_EQ(captions.seen.at({1, 1007}), "Go");
    EXPECT_EQ(captions.seen.size(), 2u);
    // The status formats keep their built-in text when a table lacks one.
    table.refreshStatusFormats();
    EXPECT_EQ(table.statusFormat(LanguageTable::FORMAT_SUCCESS), "five");
    EXPECT_EQ(table.statusFormat(LanguageTable::FORMAT_SENDING), QString(300 - 185, 'y'));
}

} // namespace
