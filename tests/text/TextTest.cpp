// The two language tables.
#include "text/LanguageTable.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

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

// A text is read by its line's place among the ID_STRING_ lines: a number
// left out or out of order would give every later text the wrong words.
TEST(Languages, TextNumbersRunWithoutGaps)
{
    for (int name : {LanguageTable::ENGLISH, LanguageTable::CHINESE}) {
        const QString table = QString::fromStdU16String(LanguageTable::resource(name));
        int expected = 0;
        const QRegularExpression line(QStringLiteral("\\nID_STRING_(\\d+)="));
        for (auto m = line.globalMatch(table); m.hasNext(); ++expected)
            ASSERT_EQ(m.next().captured(1).toInt(), expected) << name;
        EXPECT_EQ(expected, TEXT_ROUTE_WAYPOINTS_LEFT_OUT + 1) << name;
    }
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
    EXPECT_EQ(table.text(TEXT_NO_ENTRY_CHOSEN), "Choose an entry of the list first: nothing was sent.");
    EXPECT_TRUE(table.text(LanguageTable::SLOTS - 1).isEmpty()); // no line stands that far down
    // The station's own texts follow the table's on without a gap, so each is read at its number.
    EXPECT_EQ(table.text(TEXT_HEADING_READOUT), "HDG %.2f");
    EXPECT_EQ(table.text(TEXT_REPLAY_INTERVAL_NAME), "Replay interval");
    EXPECT_EQ(table.text(TEXT_DOWNLOAD_RUNNING), "A route download is already under way: nothing was sent.");
    EXPECT_TRUE(table.text(LanguageTable::SLOTS).isEmpty());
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
    EXPECT_EQ(table.text(TEXT_WAYPOINT_LIST_NAME), QString::fromUtf8("航点列表"));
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
