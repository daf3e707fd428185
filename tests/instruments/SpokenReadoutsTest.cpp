// What the painted instruments say to assistive tools: the status panel's
// readouts and mode boxes, the flight display's readouts and its warnings
// while they show, and the top strip's clock.
#include "dxui/CButtonDx.h"
#include "dxui/CDlgTools.h"
#include "app/CMapDlg.h"
#include "text/LanguageTable.h"
#include "MessageLoop.h"
#include "StationTicks.h"

#include <QAccessible>
#include <QTimerEvent>

#include <gtest/gtest.h>

namespace {

class SpokenInstruments : public ::testing::Test {
protected:
    CMapDlg dlg;
    void SetUp() override
    {
        dlg.initDialog();
        processFor(20);
        ASSERT_NE(dlg.toolPanel(), nullptr);
    }
    bool live = true; // a frame arrives before each tick, as when the aircraft is heard
    void tick(int n) { tickStation(dlg, n, live); }
    // The accessible child of `surface` a tool finds by its description.
    static QAccessibleInterface *said(QWidget *surface, const QString &key)
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(surface);
        for (int i = 0; i < iface->childCount(); ++i)
            if (iface->child(i)->text(QAccessible::Description) == key)
                return iface->child(i);
        return nullptr;
    }
    static QString name(QWidget *surface, const QString &key)
    {
        QAccessibleInterface *iface = said(surface, key);
        return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
    }
};

TEST_F(SpokenInstruments, TheStatusPanelSaysWhatItShows)
{
    TelemetryState &t = dlg.telemetryForTest();
    t.latitude = 25.5f;
    t.battery1_voltage = 12.3f;
    t.satellites = 9;
    t.position_valid = true;
    t.mode_nav = true;
    t.servo_rudder = 849; // out of range: no bar, the neutral figure
    tick(2);
    processFor(250); // past the readouts' redraw interval
    tick(2);
    QWidget *panel = dlg.leftPanel();
    struct Case {
        const char *key, *text;
        // clang-format off
    } cases[] = {
        {"latitude", "Lat: 25.5000"}, {"battery1_voltage", "BAT1: 12.3 V"}, {"satellites", "Satallite: 9"},
        {"position_valid", "GPS OK"}, {"servo_rudder", "RUD:1520"},       {"mode_nav", "NAV"},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(name(panel, c.key), c.text) << c.key;
    EXPECT_TRUE(said(panel, "mode_nav")->state().checked);
    EXPECT_FALSE(said(panel, "mode_rc")->state().checked);

    t.position_valid = false;
    t.mode_nav = false;
    tick(2); // a change of mode shows at once
    EXPECT_EQ(name(panel, "position_valid"), "GPS Searching...");
    EXPECT_FALSE(said(panel, "mode_nav")->state().checked);
    // The strip's clock and status line are read the same way.
    EXPECT_FALSE(name(&dlg, "vehicle_clock").isEmpty());
    EXPECT_NE(said(&dlg, "status_message"), nullptr);
}

TEST_F(SpokenInstruments, WarningsAreSaidWhileTheyShow)
{
    TelemetryState &t = dlg.telemetryForTest();
    t.heading = 123.5f;
    CButtonDx *showError = dlg.toolPanel()->button(PAGE_CONTROL, ControlPage::ShowError);
    QWidget *display = dlg.flightDisplaySurface();
    struct Case {
        const char *what;
        std::uint32_t alarms;
        bool shown, live;
        const char *warnings;
    } cases[] = {
        {"none", 0, true, true, ""},
        {"GPS down", 1, true, true, "GPS DOWN"},
        {"GPS and attitude", 1 | 4, true, true, "GPS DOWN. Attitude error is too high"},
        {"radio and failure", 2 | 8, true, true, "DataRadio Failure. Attitude failure"},
        {"not shown", 1 | 4, false, true, ""},
        {"never heard", 1, true, false, "NO LINK"}, // old alarms give way to the link
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        t.alarm_flags = c.alarms;
        showError->SetLit(c.shown);
        live = c.live;
        tick(2);
        if (!c.live) {
            processUntil([&] { return dlg.linkHealth().stale; }, 5000);
            tick(2);
        }
        QAccessibleInterface *warnings = said(display, "warnings");
        ASSERT_NE(warnings, nullptr);
        EXPECT_EQ(warnings->text(QAccessible::Name), c.warnings);
        EXPECT_EQ(bool(warnings->state().invisible), QString(c.warnings).isEmpty());
        EXPECT_EQ(warnings->role(), QAccessible::AlertMessage);
    }
    EXPECT_EQ(name(display, "heading"), "HDG 123.50");
}

} // namespace
