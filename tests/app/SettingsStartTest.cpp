// The station starts whatever Setting.ini turns out to be: a FIFO or a
// device is not read, and values out of range take their defaults while the
// rest of the file still applies.
#include "app/CMapDlg.h"
#include "app/PortList.h"
#include "dxui/CDlgTools.h"
#include "MessageLoop.h"
#include "Pty.h"

#include <QComboBox>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QByteArray utf16(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

TEST(SettingsAtStart, AFifoOrADeviceDoesNotHoldUpTheStart)
{
    for (const char *kind : {"fifo", "/dev/zero"}) {
        ScratchFolder scratch;
        if (QByteArray(kind) == "fifo")
            ASSERT_EQ(::mkfifo("Setting.ini", 0600), 0);
        else
            ASSERT_EQ(::symlink(kind, "Setting.ini"), 0);
        CMapDlg dlg;
        dlg.initDialog();
        ASSERT_TRUE(dlg.isInitialised()) << kind;
        EXPECT_EQ(dlg.settings().values, Settings().values) << kind;
    }
}

TEST(SettingsAtStart, AComOutOfRangeSelectsCom1AndTheOtherLinesApply)
{
    ScratchFolder scratch;
    QFile file("Setting.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(utf16("[Setting]\r\nLanguage=1\r\nCom=2147483647\r\nBaud=1\r\nReplaySpeed=3\r\nTelemetryRate=0\r\n"
                     "RCRate=8\r\nInstSetting=2\r\nMixControl=0\r\nLat=31\r\nLon=121\r\nAlti=99999\r\n"));
    file.close();
    CMapDlg dlg;
    dlg.initDialog();
    ASSERT_TRUE(dlg.isInitialised());
    ASSERT_NE(dlg.portList(), nullptr);
    EXPECT_EQ(dlg.portList()->selectedPort(), 1);
    CDlgTools *tools = dlg.toolPanel();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->controlText(PAGE_ROUTE, RoutePage::LatEdit), "31");
    EXPECT_EQ(tools->controlText(PAGE_ROUTE, RoutePage::LonEdit), "121");
    EXPECT_EQ(tools->controlText(PAGE_ROUTE, RoutePage::AltEdit), "200");
    EXPECT_EQ(qobject_cast<QComboBox *>(tools->control(PAGE_CONTROL, ControlPage::ReplaySpeedList))->currentIndex(), 3);

    // At close the file is written again whole, the port as COM1.
    dlg.collectSettings();
    EXPECT_EQ(dlg.settings()[Settings::Com], 0);
    EXPECT_EQ(dlg.settings()[Settings::Lat], 31);
}

} // namespace
