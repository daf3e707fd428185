// What the operator reads on the controls: every caption fits inside its
// control in both languages, and stands out from the button under it.
#include "dxui/CButtonDx.h"
#include "dxui/CDlgDx.h"
#include "dxui/CDlgTools.h"
#include "dxui/CGroupBoxDx.h"
#include "app/CMapDlg.h"
#include "dxui/CStaticDx.h"
#include "text/LanguageTable.h"
#include "MessageLoop.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// What does not fit: "<window> <id> '<caption>' needs N of M pixels".
QStringList overflowing(CMapDlg &dlg)
{
    QStringList found;
    auto check = [&](const QString &where, const QString &text, const QFont &font, int room) {
        const int needed = QFontMetrics(font).horizontalAdvance(text);
        if (!text.isEmpty() && needed > room)
            found << QStringLiteral("%1 '%2' needs %3 of %4 pixels").arg(where, text).arg(needed).arg(room);
    };
    for (int id : {1006, 1007, 1008, 1009}) {
        CButtonDx *b = dlg.topButton(id);
        check(QStringLiteral("top strip %1").arg(id), b->text(), b->captionFont(), b->width() - 6);
    }
    CDlgTools *panel = dlg.toolPanel();
    QTabBar *tabs = panel->tabs();
    for (int i = 0; i < tabs->count(); ++i)
        check(QStringLiteral("tab %1").arg(i), tabs->tabText(i), tabs->font(), tabs->tabRect(i).width() - 4);
    if (auto *hide = panel->findChild<QPushButton *>(QStringLiteral("1093"), Qt::FindDirectChildrenOnly))
        check(QStringLiteral("panel Hide"), hide->text(), hide->font(), hide->width() - 4);
    for (int page : {PAGE_CONTROL, PAGE_TOOLS, PAGE_PARAM1, PAGE_PARAM2, PAGE_ROUTE}) {
        const CDlgDx *dialog = panel->page(page);
        // Every control, also those a group frame holds, placed on the page.
        auto onPage = [dialog](const QWidget *w) { return QRect(w->mapTo(dialog, QPoint(0, 0)), w->size()); };
        for (QWidget *w : dialog->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^\\d+$")))) {
            if (w->isHidden() && !w->property("hiddenByTemplate").isValid() && qobject_cast<CButtonDx *>(w) &&
                !w->isEnabled())
                continue;
            const QString where = QStringLiteral("page %1 control %2").arg(page).arg(w->objectName());
            if (auto *b = qobject_cast<CButtonDx *>(w)) {
                if (b->isVisibleTo(dialog)) {
                    check(where, b->text(), b->captionFont(), b->width() - 6);
                    // Both captions of a two-state button, whichever shows.
                    check(where, b->caption(-1), b->captionFont(), b->width() - 6);
                }
            } else if (auto *s = qobject_cast<CStaticDx *>(w)) {
                check(where, s->text(), s->captionFont(), s->width());
            } else if (auto *g = qobject_cast<CGroupBoxDx *>(w)) {
                check(where, g->title(), g->font(), g->width() - 18);
            } else if (auto *c = qobject_cast<QComboBox *>(w)) {
                // Every entry inside the closed list, beside its arrow.
                for (int i = 0; i < c->count(); ++i)
                    check(where, c->itemText(i), c->font(), c->width() - 24);
            }
            // Inside the page, and inside the group frame it sits in.
            if (!w->isHidden() && !dialog->rect().contains(onPage(w)))
                found << where + " leaves its page";
            for (auto *group : dialog->findChildren<CGroupBoxDx *>(QString(), Qt::FindDirectChildrenOnly))
                if (group != w && group->geometry().intersects(onPage(w)) && !w->isHidden() &&
                    !group->geometry().adjusted(1, 0, -1, 0).contains(onPage(w)))
                    found << where + " crosses the frame of group " + group->objectName();
        }
    }
    return found;
}

class Captions : public ::testing::Test {
protected:
    CMapDlg dlg;
    void SetUp() override
    {
        dlg.initDialog();
        processFor(20);
        ASSERT_NE(dlg.toolPanel(), nullptr);
    }
};

TEST_F(Captions, FitTheirControlsInBothLanguages)
{
    const bool startedChinese = dlg.topButton(1008)->lit;
    for (int language = 0; language < 2; ++language) {
        SCOPED_TRACE(dlg.topButton(1008)->lit ? "Chinese" : "English");
        EXPECT_EQ(overflowing(dlg).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(dlg.toolPanel()->findChild<QPushButton *>(QStringLiteral("1093"))->text(),
                  LanguageTable::instance().text(TEXT_HIDE));
        dlg.OnCommand(1008, PAGE_MAIN);
    }
    EXPECT_EQ(dlg.topButton(1008)->lit, startedChinese);
}

// Relative luminance and contrast ratio as the accessibility guidelines
// define them.
double luminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(Captions, StandOutFromEveryLook)
{
    const CButtonDx *button = dlg.toolPanel()->button(PAGE_CONTROL, 1086);
    ASSERT_NE(button, nullptr);
    auto argb = [](std::uint32_t c) { return QColor::fromRgb(c & 0xFFFFFF); };
    struct Look {
        int picture;
        std::uint32_t caption;
    };
    // clang-format off
    const Look looks[] = {{151, button->textColour}, // normal
                          {148, button->textColour}, // lit
                          {149, button->textColour}, // pressed
                          {163, CButtonDx::PENDING_TEXT},
                          {151, dlg.topButton(1008)->textColour},
                          {148, dlg.topButton(1008)->textColour}};
    // clang-format on
    for (const Look &look : looks) {
        SCOPED_TRACE(look.picture);
        // The look as a button of the panel shows it; the caption sits in
        // its middle band. Its brightest pixel there is the hardest case.
        const QImage plate = QImage(QStringLiteral(":/res/images/%1.png").arg(look.picture))
                                 .scaled(button->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_FALSE(plate.isNull());
        double worst = 100;
        for (int y = plate.height() * 3 / 10; y < plate.height() * 7 / 10; ++y)
            for (int x = plate.width() * 2 / 10; x < plate.width() * 8 / 10; ++x)
                worst = std::min(worst, contrast(argb(look.caption), plate.pixelColor(x, y)));
        EXPECT_GE(worst, 4.5);
    }
}

} // namespace
