// The configuration pages on a running station: every row's bytes on a real
// pseudo-terminal, the clamped values shown before they go, the names the
// operator sees, the confirmations and the refusals.
#include "StationFixture.h"

#include "dxui/CButtonDx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Adds to the station fixture a confirmation hook that can be inspected and refused. Tests read
// `questions` to count and order the confirmations. They set `answer` to false to decline them.
class Parameters : public StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        // Every confirmation the station asks is recorded word for word and answered with the
        // current `answer`. No dialog ever blocks the test.
        dlg->confirmWarning = [this](const QString &question) {
            questions << question;
            return answer;
        };
    }

    // Presses a button and waits for the command's first frame on the far
    // end; empty when nothing is sent within `ms` (the first sending is
    // at most ten ticks away).
    Bytes sentAfterPress(int controlId, int pageId, int ms = 1000)
    {
        press(controlId, pageId);
        // The far end may hand over a frame in several reads, so the bytes are gathered across
        // polls rather than taken from one read.
        Bytes wire;
        processUntil(
            [&] {
                const Bytes more = pty.readAll();
                wire.insert(wire.end(), more.begin(), more.end());
                // Waiting stops as soon as the gathered bytes end in 0xAA, the last byte of a
                // frame as `frameOf` builds it. A frame split before its last byte keeps the loop
                // polling.
                return !wire.empty() && wire.back() == 0xAA;
            },
            ms);
        // On a timeout this returns whatever arrived, possibly empty or partial. The caller's
        // equality check then prints those bytes.
        return wire;
    }
    // The pressed button shows the command pending; completed as the
    // acknowledgement would, so the next one goes at once.
    void expectPendingAndComplete(int controlId, int pageId, const QString &name)
    {
        CButtonDx *button = dlg->toolPanel()->button(pageId, controlId);
        // ASSERT leaves only this helper, not the calling test. The test goes on to its next row
        // after a failure here.
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->acknowledged) << controlId;
        // "Retry Time is 0" is the status of a first sending. Any resend would change the text and
        // fail the match.
        EXPECT_EQ(dlg->statusMessage().text, QString("Command <%1> is being sent.Retry Time is 0").arg(name))
            << controlId;
        // No aircraft answers on the pseudo-terminal, so the head of the queue is completed by
        // hand as a success. Without this, the next row's command would queue behind an unanswered
        // one and not reach the wire within the timeout.
        dlg->commandQueue().complete_head(true);
        button->acknowledged = true;
    }
    // `qobject_cast` yields null when the control is not of that type, so a wrong id shows up as a
    // null dereference.
    QComboBox *list(int id) { return qobject_cast<QComboBox *>(dlg->toolPanel()->control(PAGE_PARAM2, id)); }
    QCheckBox *box(int id) { return qobject_cast<QCheckBox *>(dlg->toolPanel()->control(PAGE_PARAM2, id)); }

    QStringList questions;
    bool answer = true;
};

TEST_F(Parameters, Param1RowsSendTheirClampedFields)
{
    openPort();
    ASSERT_TRUE(dlg->dataLink()->is_open());
    CDlgTools *panel = dlg->toolPanel();
    // Each row pairs the text typed into each edit with the text the edit shows after sending, and
    // with the payload. For example, speed 100 sends 0x1C, which is 28, and shows 28 × 3.6 =
    // 100.8. Likewise 85 sends 24 and shows 86.4.
    struct Row {
        int button;
        std::vector<int> edits;
        QStringList typed, shown;
        Bytes bytes;
        const char *name;
    } rows[] = {
        // The speed shows what its whole metres a second make of it.
        {1042, {1012}, {"100"}, {"100.8"}, {0xB0, 0x1C}, "TGT SPD"},
        {1042, {1012}, {"85"}, {"86.4"}, {0xB0, 24}, "TGT SPD"},
        {1042, {1012}, {"86.4"}, {"86.4"}, {0xB0, 24}, "TGT SPD"},
        {1042, {1012}, {"300km/h"}, {"255.6"}, {0xB0, 71}, "TGT SPD"},
        {1025, {1013}, {"12000"}, {"9000"}, {0xB1, 0x23, 0x28}, "TGT ALT"},
        {1027, {1014}, {"1025"}, {"1024"}, {0xB2, 0x04, 0x00}, "CIR RAD"},
        {1028, {1015}, {"+250"}, {"250"}, {0xB3, 0x00, 0xFA}, "Pholntval"},
        {1029, {1016}, {"100"}, {"99"}, {0xE6, 99}, "Cruise thr"},
        {1030, {1017}, {"-5"}, {"0"}, {0xA2, 0x00, 0x00}, "PG delay"},
        {1030, {1017}, {"99999999999999"}, {"65535"}, {0xA2, 0xFF, 0xFF}, "PG delay"},
        {1031, {1018, 1037, 1038}, {"abc", "150", "7.9"}, {"0", "99", "7"}, {0xE0, 0, 99, 7}, "Turn Ctrl"},
        {1032, {1039, 1040, 1041}, {"1", "2", "3"}, {"1", "2", "3"}, {0xE1, 1, 2, 3}, "Altitude Ctrl"},
        {1033, {1045, 1046, 1047}, {"4", "", "-6"}, {"4", "0", "0"}, {0xE2, 4, 0, 0}, "Throttle Ctrl"},
        {1034, {1048, 1049, 1050}, {"7", "8", "9"}, {"7", "8", "9"}, {0xE3, 7, 8, 9}, "Route Stability"},
        {1035, {1051, 1052, 1053}, {"10", "11", "12"}, {"10", "11", "12"}, {0xE4, 10, 11, 12}, "Pitch Stability "},
        {1044, {1054, 1055, 1056}, {"13", "14", "15"}, {"13", "14", "15"}, {0xE5, 13, 14, 15}, "Roll Stability"},
        {1036, {1057}, {"91"}, {"90"}, {0xE7, 90}, "TakeOff Pitch"},
        {1082, {1058}, {"14"}, {"14"}, {0xE9, 14}, "TakeOff Speed"},
        {1086, {1083}, {"80"}, {"80"}, {0xE8, 80}, "TakeOffThrottle"},
        {1043, {}, {}, {}, {0xBA}, "Read Flight Parameters"},
        {1072, {}, {}, {}, {0x86}, "Save"},
    };
    // Rows run in order on one queue. Each relies on the previous row's command having been
    // completed by `expectPendingAndComplete`.
    for (const Row &row : rows) {
        for (std::size_t i = 0; i < row.edits.size(); ++i)
            panel->setControlText(PAGE_PARAM1, row.edits[i], row.typed[int(i)]);
        EXPECT_EQ(sentAfterPress(row.button, PAGE_PARAM1), frameOf(row.bytes)) << row.button;
        for (std::size_t i = 0; i < row.edits.size(); ++i)
            EXPECT_EQ(panel->controlText(PAGE_PARAM1, row.edits[i]), row.shown[int(i)]) << row.button;
        expectPendingAndComplete(row.button, PAGE_PARAM1, row.name);
    }
    // None of the Param1 rows asks for confirmation, and none is refused.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(closeBoxes().isEmpty());
}

TEST_F(Parameters, ATypedValueShowsAsTheLinkWillCarryIt)
{
    openPort();
    CDlgTools *panel = dlg->toolPanel();
    // The window must be active and the field focused, or the simulated key clicks would not reach
    // the edit.
    panel->showPage(2);
    panel->activateWindow();
    const struct {
        int edit;
        const char *typed, *shown;
    } cases[] = {
        {Param1Page::TargetSpeedEdit, "85", "86.4"},
        {Param1Page::TargetSpeedEdit, "36", "36.0"},
        {Param1Page::TargetAltitudeEdit, "12000", "9000"},
        {Param1Page::TurnI, "7x", "7"},
    };
    for (const auto &c : cases) {
        auto *field = qobject_cast<QLineEdit *>(panel->control(PAGE_PARAM1, c.edit));
        ASSERT_NE(field, nullptr) << c.edit;
        field->setFocus();
        // Clearing first makes the typed text the whole content, so each case starts from an empty
        // field.
        field->clear();
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return); // the operator leaves the field
        EXPECT_EQ(field->text(), c.shown) << c.typed;
    }
    EXPECT_TRUE(heard(100).empty()); // shown, not sent
}

TEST_F(Parameters, Param2RowsSendWhatThePageShows)
{
    openPort();
    ASSERT_TRUE(dlg->dataLink()->is_open());
    // The servo-reversal frame is built from these boxes, and the mode, rate and installation
    // frames from these list positions. The expected bytes below depend on exactly these choices.
    box(1023)->setChecked(true); // rudder only
    list(1025)->setCurrentIndex(3);
    list(1027)->setCurrentIndex(8);
    list(1026)->setCurrentIndex(0);
    list(1031)->setCurrentIndex(3);
    struct Row {
        int button;
        Bytes bytes;
        const char *name;
    } rows[] = {
        {1045, {0xD0, 0x01, 0x01, 0x01, 0x10, 0x01, 0x01}, "Set Servo Control Reverse"},
        {1044, {0xDA}, "Read Servo Control Reverse"},
        {1047, {0xD1, 0x81}, "Set ELE AND AIL MIX(ALI&RUD NAV)"},
        {1046, {0xDC}, "Read Mix Control"},
        {1029, {0x90, 0x32}, "RC Rate 50HZ"},
        {1094, {0x91, 0x01}, "Telem Rate 1HZ"},
        {1030, {0x83, 0x03}, "Inst Setting ArrowRight"},
        {1502, {0x80, 0x00}, "Gyro SelfTest"},
        {1526, {0x82}, "Gyro Init"},
        {1525, {0x88}, "Record Servo Neutral"},
    };
    // Two of these rows pass through `confirmWarning`, which answers true here, so every row
    // sends.
    for (const Row &row : rows) {
        EXPECT_EQ(sentAfterPress(row.button, PAGE_PARAM2), frameOf(row.bytes)) << row.button;
        expectPendingAndComplete(row.button, PAGE_PARAM2, row.name);
    }
    // Only the installation and gyro-initialisation rows ask, and they ask in the order they were
    // pressed.
    EXPECT_EQ(questions, QStringList({"Do you want to change the direction of the installation ?",
                                      "Do you want to initialize Gyro?"}));
    EXPECT_TRUE(closeBoxes().isEmpty());
}

TEST_F(Parameters, NothingGoesUnconfirmedOrUnchosen)
{
    openPort();
    ASSERT_TRUE(dlg->dataLink()->is_open());
    // Refusing a confirmation must send nothing, and it must leave the button not pending.
    answer = false;
    for (int id : {1030, 1526}) {
        // 400 ms is enough here because only emptiness is checked. A sent frame would appear
        // within the ten-tick first sending.
        EXPECT_TRUE(sentAfterPress(id, PAGE_PARAM2, 400).empty()) << id;
        EXPECT_TRUE(dlg->toolPanel()->button(PAGE_PARAM2, id)->acknowledged) << id;
    }
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(closeBoxes().isEmpty());

    // A list with nothing chosen (as a settings file out of range leaves
    // it) would send a rate or a mode nobody picked.
    answer = true;
    for (int id : {1025, 1026, 1027, 1031})
        list(id)->setCurrentIndex(-1);
    // Each of these buttons sends from one of the cleared lists. Each is expected to refuse with
    // one message box and queue nothing.
    for (int id : {1047, 1094, 1029, 1030}) {
        EXPECT_TRUE(sentAfterPress(id, PAGE_PARAM2, 400).empty()) << id;
        EXPECT_EQ(closeBoxes(), QStringList {"ERROR|Choose an entry of the list first: nothing was sent."}) << id;
    }
    EXPECT_TRUE(dlg->commandQueue().empty());
}

// The pseudo-terminal never replies, so the command stays in the queue until the station gives up.
// The wait is long enough to cover every resend.
TEST_F(Parameters, AnUnansweredRowIsToldAsFailed)
{
    openPort();
    ASSERT_TRUE(dlg->dataLink()->is_open());
    dlg->toolPanel()->setControlText(PAGE_PARAM1, 1013, "350");
    press(1025, PAGE_PARAM1);
    CButtonDx *set = dlg->toolPanel()->button(PAGE_PARAM1, 1025);
    EXPECT_FALSE(set->acknowledged);
    Bytes wire;
    // Every byte sent is collected until the queue empties. That shows both how many times the
    // frame went and that nothing else went with it.
    ASSERT_TRUE(processUntil(
        [&] {
            const Bytes more = pty.readAll();
            wire.insert(wire.end(), more.begin(), more.end());
            return dlg->commandQueue().empty();
        },
        10000));
    EXPECT_EQ(dlg->statusMessage().text, "Command <TGT ALT> is failed,Any respond has not been received.");
    EXPECT_TRUE(set->acknowledged); // no longer shown pending
    // 350 is 0x015E, sent high byte first.
    const Bytes one = frameOf({0xB1, 0x01, 0x5E});
    Bytes six;
    // The same frame is expected six times in all before the command is reported failed.
    for (int i = 0; i < 6; ++i)
        six.insert(six.end(), one.begin(), one.end());
    EXPECT_EQ(wire, six);
}

TEST_F(Parameters, RefusedWithThePortClosed)
{
    CDlgTools *panel = dlg->toolPanel();
    panel->setControlText(PAGE_PARAM1, 1013, "12000");
    // clang-format off
    const std::pair<int, int> presses[] = {{1025, PAGE_PARAM1}, {1043, PAGE_PARAM1}, {1045, PAGE_PARAM2},
                                           {1526, PAGE_PARAM2}};
    // clang-format on
    for (const auto &[id, page] : presses) {
        press(id, page);
        // A refused press leaves the button acknowledged, so it does not stay shown as pending.
        EXPECT_TRUE(panel->button(page, id)->acknowledged) << id;
    }
    // One message box is expected per press, four in all.
    EXPECT_EQ(closeBoxes(), QStringList(4, "ERROR|COM has not been opened!"));
    // With the port closed nothing is sent, so no clamping happens and the typed 12000 stays.
    EXPECT_EQ(panel->controlText(PAGE_PARAM1, 1013), "12000"); // no field changes
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(dlg->commandQueue().empty());
    EXPECT_TRUE(heard(300).empty());
    // Controls that send nothing say nothing either.
    press(1012, PAGE_PARAM1);
    press(1019, PAGE_PARAM2);
    EXPECT_TRUE(closeBoxes().isEmpty());
}

} // namespace
