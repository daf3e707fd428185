// The aircraft's configuration set from the pages and read back from the
// simulated aircraft: every field, box and list comes back as it was set.
#include "app/CMapDlg.h"
#include "dxui/CButtonDx.h"
#include "dxui/CDlgTools.h"
#include "Files.h"
#include "MessageLoop.h"
#include "Pty.h"
#include "SimProcess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>

#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

struct Field {
    int set;  // the row's Set button
    int edit; // one of its edits
    QString value;
};

// Every edit of the Param1 page with a value in its range (the speed one
// that goes through whole metres per second unchanged).
const Field FIELDS[] = {
    {1042, 1012, "36.0"}, {1025, 1013, "350"}, {1027, 1014, "600"}, {1028, 1015, "120"}, {1029, 1016, "55"},
    {1030, 1017, "1500"}, {1036, 1057, "12"},  {1082, 1058, "16"},  {1086, 1083, "70"},  {1031, 1018, "11"},
    {1031, 1037, "12"},   {1031, 1038, "13"},  {1032, 1039, "21"},  {1032, 1040, "22"},  {1032, 1041, "23"},
    {1033, 1045, "31"},   {1033, 1046, "32"},  {1033, 1047, "33"},  {1034, 1048, "41"},  {1034, 1049, "42"},
    {1034, 1050, "43"},   {1035, 1051, "51"},  {1035, 1052, "52"},  {1035, 1053, "53"},  {1044, 1054, "61"},
    {1044, 1055, "62"},   {1044, 1056, "63"},
};

class ParametersFlight : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(aircraft.ready());
        dlg.confirmClose = [] { return true; };
        dlg.confirmWarning = [](const QString &) { return true; };
        dlg.initDialog();
        dlg.dataLink()->toggle(6, 115200, &dlg.messages());
        ASSERT_TRUE(dlg.dataLink()->is_open());
        tools = dlg.toolPanel();
    }
    void TearDown() override { dlg.dataLink()->toggle(0, 0, nullptr); }

    // Presses a button and waits until its command, and any it leads to, is
    // done; true when the button's last outcome was a success.
    bool pressAndWait(int page, int id)
    {
        dlg.OnCommand(id, page);
        const bool done = processUntil([&] { return dlg.commandQueue().empty(); }, 15000);
        return done && dlg.statusMessage().text.endsWith("is successful.") && tools->button(page, id)->acknowledged;
    }
    QCheckBox *box(int id) { return qobject_cast<QCheckBox *>(tools->control(PAGE_PARAM2, id)); }
    QComboBox *list(int id) { return qobject_cast<QComboBox *>(tools->control(PAGE_PARAM2, id)); }

    ScratchFolder scratch;
    SimProcess aircraft {6, {"--speed", "4"}};
    CMapDlg dlg;
    CDlgTools *tools = nullptr;
};

TEST_F(ParametersFlight, Param1SetEveryFieldAndReadItBack)
{
    for (const Field &f : FIELDS)
        tools->setControlText(PAGE_PARAM1, f.edit, f.value);
    int lastSet = 0;
    for (const Field &f : FIELDS)
        if (f.set != lastSet) {
            lastSet = f.set;
            EXPECT_TRUE(pressAndWait(PAGE_PARAM1, f.set)) << f.set << ": " << dlg.statusMessage().text.toStdString();
        }
    EXPECT_EQ(tools->controlText(PAGE_PARAM1, 1012), "36.0"); // as it went, and as it reads back
    EXPECT_TRUE(pressAndWait(PAGE_PARAM1, 1072)) << dlg.statusMessage().text.toStdString();

    for (const Field &f : FIELDS)
        tools->setControlText(PAGE_PARAM1, f.edit, QString());
    EXPECT_TRUE(pressAndWait(PAGE_PARAM1, 1043)) << dlg.statusMessage().text.toStdString();
    for (const Field &f : FIELDS)
        EXPECT_EQ(tools->controlText(PAGE_PARAM1, f.edit), f.value) << f.edit;
}

TEST_F(ParametersFlight, Param2SetAndReadBack)
{
    // Servo reversal: the boxes set, cleared, and read back.
    const int reversed[] = {1019, 1021, 1024}; // aileron, throttle, camera
    for (int id : reversed)
        box(id)->setChecked(true);
    EXPECT_TRUE(pressAndWait(PAGE_PARAM2, 1045)) << dlg.statusMessage().text.toStdString();
    for (int id : {1019, 1020, 1021, 1022, 1023, 1024})
        box(id)->setChecked(id == 1023); // the rudder, never sent
    EXPECT_TRUE(pressAndWait(PAGE_PARAM2, 1044)) << dlg.statusMessage().text.toStdString();
    for (int id : {1019, 1020, 1021, 1022, 1023, 1024})
        EXPECT_EQ(box(id)->isChecked(), id == 1019 || id == 1021 || id == 1024) << id;

    // Every mixing mode goes and comes back.
    for (int position : {2, 1, 3, 0}) {
        list(1025)->setCurrentIndex(position);
        EXPECT_TRUE(pressAndWait(PAGE_PARAM2, 1047)) << position;
        list(1025)->setCurrentIndex(position == 0 ? 3 : 0);
        EXPECT_TRUE(pressAndWait(PAGE_PARAM2, 1046)) << position;
        EXPECT_EQ(list(1025)->currentIndex(), position);
    }

    // Rates, installation and the gyro, each told as done.
    list(1026)->setCurrentIndex(1);
    list(1027)->setCurrentIndex(8);
    list(1031)->setCurrentIndex(2);
    for (int id : {1094, 1029, 1030, 1526, 1525})
        EXPECT_TRUE(pressAndWait(PAGE_PARAM2, id)) << id << ": " << dlg.statusMessage().text.toStdString();
    dlg.OnCommand(1502, PAGE_PARAM2);
    EXPECT_TRUE(processUntil([&] { return dlg.commandQueue().empty(); }, 15000));
    EXPECT_EQ(dlg.statusMessage().text, "1 , X:-0.3 , Y:0.2 , Z:0.0 ");
    EXPECT_TRUE(tools->button(PAGE_PARAM2, 1502)->acknowledged);
}

} // namespace
