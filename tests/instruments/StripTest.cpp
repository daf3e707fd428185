// The top strip as the operator reads it: the map scale clear of the clock
// at any scale, distances with a readable number of decimals, and a status
// message that shows its age once it is old.
#include "app/CMapDlg.h"
#include "dxui/SpokenText.h"
#include "instruments/DistanceText.h"
#include "instruments/StatusPanel.h"
#include "text/LanguageTable.h"
#include "MessageLoop.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

TEST(DistanceText, DecimalsFollowTheSize)
{
    const struct {
        const char *format;
        double metres;
        const char *text;
    } cases[] = {
        {"Distance is %.7f m", 0.0512345, "Distance is 0.051 m"},
        {"Distance is %.7f m", 3.14159, "Distance is 3.14 m"},
        {"Distance is %.7f m", 42.37, "Distance is 42.4 m"},
        {"Distance is %.7f m", 253.46, "Distance is 253 m"},
        {"Total Distance is %.7f m", 1234567.891, "Total Distance is 1234568 m"},
        {"%.4fm", 222769.7415, "222770m"},
        {"%.4fm", 20037508.34, "20037508m"},
        {"距离是 %.7f m", 12.345, "距离是 12.3 m"},
        {"no number", 5.0, "no number"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatDistance(QString::fromUtf8(c.format), c.metres), QString::fromUtf8(c.text)) << c.format;
}

class Strip : public ::testing::Test {
protected:
    CMapDlg dlg;
    void SetUp() override
    {
        dlg.initDialog();
        dlg.showNormal();
        dlg.resize(1400, 700); // wider than the virtual screen: room for the message
        processFor(20);
        ASSERT_NE(dlg.renderContext(), nullptr);
        LoadTexture(background, dlg.renderContext(), 145); // the station's own, dark
    }
    DxTexture background;
    StatusPanel &panel() { return dlg.statusPanel(); }
    void draw(const StripValues &values)
    {
        panel().DrawStatusStrip(dlg.renderContext(), &dlg, background, dlg.telemetry(), values, true);
    }
    // Pixels of the strip's message area by colour.
    int messagePixels(const std::function<bool(const QColor &)> &kind)
    {
        const QImage strip = dlg.frontImage;
        int n = 0;
        for (int y = 4; y < 20; ++y)
            for (int x = 810; x < std::min(strip.width(), 1020); ++x)
                n += kind(strip.pixelColor(x, y));
        return n;
    }
};

TEST_F(Strip, TheScaleStaysClearOfTheClockAtWorldScale)
{
    // The clock's box begins at x = 425; the scale is written from x = 330.
    const QFontMetrics metrics(panel().font_.font);
    for (double metres : {35.25, 222769.7415, 4927256.1499, 20037508.3428}) {
        StripValues v;
        v.haveScale = true;
        v.scaleMetres = metres;
        draw(v);
        const QString shown = dlg.findChild<SpokenText *>("map_scale")->text();
        EXPECT_TRUE(shown.endsWith('m')) << shown.toStdString();
        EXPECT_NEAR(shown.chopped(1).toDouble(), metres, 0.5) << shown.toStdString();
        EXPECT_LT(metrics.horizontalAdvance(shown), 425 - 330 - 4) << shown.toStdString();
    }
}

TEST_F(Strip, AnOldMessageIsGreyedWithItsAge)
{
    auto cyan = [](const QColor &c) { return c.blue() > 180 && c.green() > 140 && c.red() < 80; };
    auto grey = [](const QColor &c) {
        return c.red() > 90 && std::abs(c.red() - c.green()) < 24 && std::abs(c.blue() - c.green()) < 30;
    };
    const QString failed = "Command <RTH> is failed,Any respond has not been received.";
    const struct {
        double age;
        QString line;
        bool old;
    } cases[] = {
        {0.5, failed, false},
        {9.9, failed, false},
        {42, failed + " (42 s ago)", true},
        {185, failed + " (3 min ago)", true},
    };
    for (const auto &c : cases) {
        StripValues v;
        v.statusMessage = failed;
        v.statusAge = c.age;
        draw(v);
        EXPECT_EQ(panel().statusLine(), c.line) << c.age;
        EXPECT_EQ(messagePixels(cyan) > 40, !c.old) << c.age;
        EXPECT_EQ(messagePixels(grey) > 40, c.old) << c.age;
    }
}

} // namespace
