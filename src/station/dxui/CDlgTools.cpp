/*
 * Builds and runs the floating tool panel and the station's single message box. BuildPages lays
 * out a tab strip, a Hide button and one CDlgDx page per template. Each control is created from
 * its template entry, parented to an enclosing group frame where one exists, and Dx buttons and
 * statics then get the render context. Callers reach controls by page and control identifiers: the
 * page's table is checked first, then object names. Replay callbacks on the panel are read when
 * events fire, so they may be assigned after the pages are built.
 */
#include "CDlgTools.h"

#include "CButtonDx.h"
#include "CDlgDx.h"
#include "CGroupBoxDx.h"
#include "CProgressCtrlDx.h"
#include "CSliderCtrlDx.h"
#include "CStaticDx.h"
#include "DxAccessible.h"
#include "PageTemplates.h"
#include "RowCaptions.h"
#include "controls/ControlIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr std::uint32_t CAPTION_COLOUR = 0xF000C0F0; // labels, on the page picture
constexpr std::uint32_t BUTTON_CAPTION = 0xFFF4FAFF; // on the dark button plates
constexpr unsigned GROUP_COLOUR = 0x00FFC000;        // light blue, as 0x00BBGGRR

QStringList replayIntervals()
{
    QStringList list;
    // Twelve powers of two, "1ms" through "2048ms"; index 8 is "256ms", the default that buildPage
    // selects.
    for (int n = 0; n < 12; ++n)
        list << QStringLiteral("%1ms").arg(1 << n);
    return list;
}

// What each list holds before the settings and the language tables.
QStringList initialEntries(int templateId, int id)
{
    if (templateId == PAGE_CONTROL && id == ControlPage::BaudList)
        return {"19200", "115200"};
    if (templateId == PAGE_CONTROL && id == ControlPage::ReplaySpeedList)
        return replayIntervals();
    if (templateId == PAGE_CONTROL && id == ControlPage::PortList) {
        QStringList ports;
        for (int n = 1; n <= 9; ++n)
            ports << QStringLiteral("COM%1").arg(n);
        return ports;
    }
    if (templateId == PAGE_PARAM2 && id == Param2Page::TelemetryRateList) {
        QStringList rates;
        for (int n = 1; n <= 10; ++n)
            rates << QStringLiteral("%1HZ").arg(n);
        return rates;
    }
    if (templateId == PAGE_PARAM2 && id == Param2Page::RcRateList) {
        QStringList rates;
        // Nine rates: 10HZ to 50HZ in steps of 5.
        for (int n = 10; n <= 50; n += 5)
            rates << QStringLiteral("%1HZ").arg(n);
        return rates;
    }
    if (templateId == PAGE_PARAM2 && id == Param2Page::InstallationList)
        return {"ArrowBack", "ArrowLeft", "ArrowFront", "ArrowRight"};
    if (templateId == PAGE_PARAM2 && id == Param2Page::MixList)
        return {"NO MIX(ALI NAV)", "ELE AND AIL MIX(ALI NAV)", "NO MIX(ALI&RUD NAV)", "ELE AND AIL MIX(ALI&RUD NAV)"};
    // Any other list starts empty.
    return {};
}

} // namespace

CDlgTools::CDlgTools(QWidget *parent)
    : CMagnetDialog(parent, Qt::Tool | Qt::FramelessWindowHint), messages_(new platform::MessageTarget(this))
{
    // The replay posts its percentage in the wParam; setReplayProgress clamps it to 0..100.
    messages_->setHandler(platform::MSG_REPLAY_PROGRESS, [this](platform::WParam w, platform::LParam) {
        setReplayProgress(static_cast<int>(static_cast<platform::LParam>(w)));
        return platform::LResult(0);
    });
    setObjectName(QStringLiteral("130"));
    setWindowTitle(QStringLiteral("Tools"));
    setFixedSize(PANEL_WIDTH, PANEL_HEIGHT);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    // The system controls of the pages in the panel's dark colours.
    setStyleSheet(
        QString::fromLatin1(
            "QTabBar::tab { color: #00C0F0; background: #0E1624; border: 1px solid #1E3A66; padding: 2px 2px; }"
            "QTabBar::tab:selected { background: #1E3A66; color: #E0F4FF; }"
            "QLineEdit, QComboBox, QListWidget { color: #E0F4FF; background: #0A1220; border: 1px solid #2A5A8C; }"
            "QComboBox QAbstractItemView { color: #E0F4FF; background: #0A1220; selection-background-color: #1E3A66; }"
            "QProgressBar { background: #0A1220; border: 1px solid #2A5A8C; }"
            "QProgressBar::chunk { background: #1C9CB8; }"
            "QPushButton#%1 { color: #00C0F0; background: #0E1624; border: 1px solid #1E3A66; }")
            .arg(ToolPanel::Hide));
}

CDlgTools::~CDlgTools()
{
    // The owner's pointer is cleared only while it still names this panel, so a newer panel stored
    // there is left untouched.
    if (owner_ && *owner_ == this)
        *owner_ = nullptr;
}

void CDlgTools::BuildPages()
{
    // Call after setRenderContext, since each page passes context_ to InitDx; before this runs
    // every pages_ entry is null and page or control lookups find nothing.
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QString::number(ToolPanel::Tabs));
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(false);
    tabs_->setDrawBase(false);
    QFont tabFont = font();
    tabFont.setPointSize(7);
    tabs_->setFont(tabFont);
    // The strip spans the bottom 22 pixels and leaves the rightmost 34 for the Hide button beside
    // it.
    tabs_->setGeometry(0, PANEL_HEIGHT - TAB_STRIP, PANEL_WIDTH - 34, TAB_STRIP);
    for (const PageTemplate &t : pageTemplates())
        tabs_->addTab(QString::fromLatin1(t.tab));
    // Connected only after the tabs are added, so adding them cannot call showPage before any page
    // exists.
    connect(tabs_, &QTabBar::currentChanged, this, &CDlgTools::showPage);
    tabs_->show();

    auto *hide = new QPushButton(QStringLiteral("Hide"), this);
    hide->setObjectName(QString::number(ToolPanel::Hide));
    hide->setGeometry(PANEL_WIDTH - 34, PANEL_HEIGHT - TAB_STRIP, 34, TAB_STRIP);
    hide->setAutoDefault(false);
    // Hide only hides the panel; its pages and their state remain for the next ShowTools.
    connect(hide, &QPushButton::clicked, this, &QWidget::hide);
    hide->show();

    for (int i = 0; i < PAGES; ++i)
        buildPage(i);
    // Every page was built hidden; this shows the first one and selects its tab.
    showPage(0);
    describeIdentifiers(this);
}

void CDlgTools::nameControls(const std::function<QString(int)> &text)
{
    // Covers only pages already built, so call it after BuildPages.
    for (CDlgDx *p : pages_)
        nameByRow(p, text);
}

void CDlgTools::buildPage(int index)
{
    const PageTemplate &t = pageTemplates()[static_cast<std::size_t>(index)];
    auto *page = new CDlgDx(this, t.templateId, t.pictureId);
    page->setGeometry(0, 0, PANEL_WIDTH, PANEL_HEIGHT - TAB_STRIP);
    // Stored before its controls are made, so page and control lookups later in this build already
    // find it.
    pages_[static_cast<std::size_t>(index)] = page;
    // The pages were laid out for a narrow dialog font; a smaller size keeps
    // every caption inside its control.
    QFont pageFont = QApplication::font();
    pageFont.setPointSize(7);
    page->setFont(pageFont);

    // A control wholly inside a group frame is the frame's child, so that
    // assistive tools find it in its group ("RC" of the modes, not of the
    // switches); a frame comes before its controls in the templates.
    std::vector<CGroupBoxDx *> groups;
    for (const ControlTemplate &c : t.controls) {
        // A combo box gets a fixed 22 pixels whatever its template height; other kinds convert
        // their height from dialog units.
        const int height = c.kind == ControlTemplate::COMBO ? 22 : duToPixelsY(c.height);
        QRect place(duToPixelsX(c.x), duToPixelsY(c.y), duToPixelsX(c.width), height);
        QWidget *parent = page;
        if (c.kind != ControlTemplate::GROUP)
            for (CGroupBoxDx *g : groups)
                if (g->geometry().contains(place)) {
                    parent = g;
                    place.translate(-g->pos());
                    break;
                }
        QWidget *widget = nullptr;
        const QString caption = QString::fromLatin1(c.caption);
        switch (c.kind) {
        case ControlTemplate::BUTTON: {
            auto *b = new CButtonDx(parent, c.id);
            b->setText(caption);
            b->pageId = t.templateId;
            b->textColour = BUTTON_CAPTION;
            widget = b;
            break;
        }
        case ControlTemplate::STATIC: {
            auto *s = new CStaticDx(parent, c.id);
            s->setText(caption);
            s->textColour = CAPTION_COLOUR;
            widget = s;
            break;
        }
        case ControlTemplate::GROUP: {
            // Frames are always children of the page itself, never of another frame.
            auto *g = new CGroupBoxDx(page, c.id);
            groups.push_back(g);
            g->setTitle(caption);
            g->setColours(GROUP_COLOUR, GROUP_COLOUR);
            widget = g;
            break;
        }
        case ControlTemplate::EDIT: {
            auto *e = new QLineEdit(parent);
            e->setObjectName(QString::number(c.id));
            widget = e;
            break;
        }
        case ControlTemplate::COMBO: {
            auto *combo = new QComboBox(parent);
            combo->setObjectName(QString::number(c.id));
            combo->addItems(initialEntries(t.templateId, c.id));
            combo->view()->setMinimumWidth(duToPixelsX(c.width) * 2); // long entries stay readable
            widget = combo;
            break;
        }
        case ControlTemplate::LIST: {
            auto *list = new QListWidget(parent);
            list->setObjectName(QString::number(c.id));
            widget = list;
            break;
        }
        case ControlTemplate::CHECK: {
            auto *check = new QCheckBox(parent);
            check->setObjectName(QString::number(c.id));
            widget = check;
            break;
        }
        case ControlTemplate::SLIDER: {
            auto *slider = new CSliderCtrlDx(parent, c.id);
            slider->setPageStep(10);
            slider->setSingleStep(1);
            slider->setRange(0, 100);
            // Range 0..100 with a start at 40, the point where pacingForSlider's steeper part
            // begins.
            slider->initialPosition = 40;
            widget = slider;
            break;
        }
        case ControlTemplate::PROGRESS: {
            auto *bar = new CProgressCtrlDx(parent, c.id);
            bar->setRange(0, 100);
            // The panel's callbacks are read at each pick, so they may be set after the build.
            bar->positionPicked = [this](int p) {
                if (replayPositionPicked)
                    replayPositionPicked(p);
            };
            // With no replayRunning callback set, positions can always be picked.
            bar->pickable = [this] { return !replayRunning || replayRunning(); };
            widget = bar;
            break;
        }
        }
        widget->setGeometry(place);
        widget->setFont(pageFont);
        widget->setVisible(!c.hidden);
        // Only Dx controls and frames enter the page's table; edits, combos, lists and checks are
        // found later by their object names.
        if (c.kind == ControlTemplate::BUTTON || c.kind == ControlTemplate::STATIC ||
            c.kind == ControlTemplate::GROUP || c.kind == ControlTemplate::SLIDER ||
            c.kind == ControlTemplate::PROGRESS)
            page->registerControl(c.id, widget);
    }
    // The looks come last, once every control has its place on the page.
    for (QObject *child : page->findChildren<QObject *>()) {
        // findChildren searches the whole tree, so buttons and statics inside group frames are
        // included.
        if (auto *b = qobject_cast<CButtonDx *>(child))
            b->InitDx(context_, t.pictureId);
        else if (auto *s = qobject_cast<CStaticDx *>(child))
            s->InitDx(context_, t.pictureId);
    }
    // The panel's callback is looked up at call time, so replayPacingChanged may be assigned after
    // BuildPages.
    page->replayPacingChanged = [this](int pacing) {
        if (replayPacingChanged)
            replayPacingChanged(pacing);
    };
    // Wired before the default index is set below, so selecting "256ms" already emits a pacing of
    // 256 when a callback is set.
    page->connectNotifications();
    if (t.templateId == PAGE_CONTROL) {
        // Warnings are shown until the operator turns them off.
        CButtonDx *showError = button(PAGE_CONTROL, ControlPage::ShowError);
        showError->SetLit(true);
        qobject_cast<QComboBox *>(control(PAGE_CONTROL, ControlPage::ReplaySpeedList))->setCurrentIndex(8);
    }
    // Pages start hidden; only showPage makes one visible.
    page->setVisible(false);
}

void CDlgTools::showPage(int index)
{
    // Out-of-range indices are ignored and the current page stays shown.
    if (index < 0 || index >= PAGES)
        return;
    if (pages_[static_cast<std::size_t>(shown_)])
        pages_[static_cast<std::size_t>(shown_)]->hide();
    shown_ = index;
    pages_[static_cast<std::size_t>(index)]->show();
    // setCurrentIndex emits currentChanged, which calls showPage again; in that second call the
    // index already matches, so the chain stops.
    if (tabs_ && tabs_->currentIndex() != index)
        tabs_->setCurrentIndex(index);
}

CDlgDx *CDlgTools::page(int templateId) const
{
    // The first page whose template number matches is returned.
    for (CDlgDx *p : pages_)
        if (p && p->templateId() == templateId)
            return p;
    return nullptr;
}

QWidget *CDlgTools::control(int templateId, int controlId) const
{
    CDlgDx *p = page(templateId);
    return p ? p->control(controlId) : nullptr;
}

CButtonDx *CDlgTools::button(int templateId, int controlId) const
{
    // Null when the control is missing or is not a CButtonDx.
    return qobject_cast<CButtonDx *>(control(templateId, controlId));
}

QString CDlgTools::controlText(int templateId, int controlId) const
{
    QWidget *w = control(templateId, controlId);
    // A missing control or one of another type gives an empty string; check boxes and Dx buttons
    // both answer through QAbstractButton.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    return {};
}

void CDlgTools::setControlText(int templateId, int controlId, const QString &text)
{
    QWidget *w = control(templateId, controlId);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
        // From its start: a number too long for its field shows its
        // leading digits (the degrees of a latitude), not its last ones.
        e->setCursorPosition(0);
    } else if (auto *s = qobject_cast<CStaticDx *>(w))
        s->setDxText(text);
    else if (auto *b = qobject_cast<CButtonDx *>(w)) {
        // The Dx button is redrawn at once, so its new caption shows without waiting for a paint.
        b->setText(text);
        b->DrawButton();
    } else if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(text);
}

void CDlgTools::setChecked(int templateId, int controlId, bool checked)
{
    if (auto *c = qobject_cast<QCheckBox *>(control(templateId, controlId)))
        c->setChecked(checked);
}

void CDlgTools::selectEntry(int templateId, int controlId, int index)
{
    QWidget *w = control(templateId, controlId);
    // An index past the end selects no entry (-1) instead of keeping the old selection.
    if (auto *c = qobject_cast<QComboBox *>(w))
        c->setCurrentIndex(index < c->count() ? index : -1);
    else if (auto *l = qobject_cast<QListWidget *>(w))
        l->setCurrentRow(index);
}

CButtonDx *CDlgTools::SetAcknowledged(int templateId, int controlId, bool value)
{
    CButtonDx *b = button(templateId, controlId);
    if (b) {
        b->acknowledged = value;
        b->DrawButton();
    }
    // Null when no such button exists, and nothing is changed.
    return b;
}

bool CDlgTools::isLit(int templateId, int controlId) const
{
    CButtonDx *b = button(templateId, controlId);
    // A missing button reads as not lit.
    return b && b->lit;
}

int CDlgTools::ReadClampedField(int templateId, int controlId, int minimum, int maximum)
{
    // Only the first 31 characters count, trimmed of surrounding spaces.
    const QString text = controlText(templateId, controlId).left(31).trimmed();
    // Leading sign and digits; anything else ends the number (no digits: 0).
    long long value = 0;
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // No more digits are taken once the value reaches 1000000000, so it cannot overflow; later
    // digits are ignored.
    for (; i < text.size() && text[i].isDigit() && value < 1000000000LL; ++i)
        value = value * 10 + text[i].digitValue();
    if (negative)
        value = -value;
    // Example: " -250x" with bounds -100..100 reads -250 and becomes -100; text without digits
    // reads 0, so bounds 5..9 give 5. If minimum exceeds maximum, minimum wins.
    const int clamped = static_cast<int>(std::max<long long>(std::min<long long>(value, maximum), minimum));
    // The edit is rewritten with the clamped number, so the operator sees the value actually used.
    setControlText(templateId, controlId, QString::number(clamped));
    return clamped;
}

void CDlgTools::setReplayProgress(int percent)
{
    // Ignored when the Control page or its progress bar does not exist.
    if (auto *bar = qobject_cast<CProgressCtrlDx *>(control(PAGE_CONTROL, ControlPage::ReplayProgress)))
        bar->setValue(std::clamp(percent, 0, 100));
}

bool CDlgTools::wholeOnScreen() const
{
    // Docked to a window that fills the screen, the panel may stand past
    // the screen's edge by that window's frame; it is seen all the same.
    constexpr int EDGE = 9;
    // The frame is shrunk by 9 pixels on each side and must then fit inside one screen's available
    // area, so a panel straddling two screens is not whole.
    const QRect frame = frameGeometry().adjusted(EDGE, EDGE, -EDGE, -EDGE);
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(frame))
            return true;
    return false;
}

bool CDlgTools::ShowTools(QPoint home)
{
    if (isVisible() && wholeOnScreen()) {
        hide();
        return false;
    }
    show();
    if (wholeOnScreen())
        return true;
    // Onto the screen that shows the most of it, or home when none shows any.
    QRect frame = frameGeometry();
    const QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry() & frame;
        // Overlap area in 64 bits; an empty intersection gives zero and is never chosen.
        const qint64 area = qint64(common.width()) * common.height();
        // Strictly greater, so on a tie the screen listed first keeps the choice.
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (!best) {
        // Reached only when no screen overlaps: the frame moves to home, and the screen under its
        // centre, else the parent's or the primary screen, is used.
        frame.moveTopLeft(home);
        best = QGuiApplication::screenAt(frame.center());
        if (!best)
            best = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    }
    // With no screen found the panel stays where it is and is still reported as shown.
    if (!best)
        return true;
    const QRect area = best->availableGeometry();
    // The left edge is clamped to [left, right - width + 1], and the max keeps a panel wider than
    // the screen on its left edge; a free area 0..1919 and a 262-pixel frame at 1800 gives 1658.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    move(frame.topLeft());
    return true;
}

void CDlgTools::repaintPage(int templateId)
{
    if (CDlgDx *p = page(templateId)) {
        // The search is recursive, so controls inside group frames are redrawn too; repaint then
        // paints the page picture synchronously.
        for (QObject *child : p->findChildren<QObject *>()) {
            if (auto *b = qobject_cast<CButtonDx *>(child))
                b->DrawButton();
            else if (auto *s = qobject_cast<CStaticDx *>(child))
                s->DrawStatic();
        }
        p->repaint();
    }
}

namespace {

// A guarded pointer: it reads null once the box is deleted, including by closing, because the box
// deletes itself on close.
QPointer<CDlgShow> shownBox;

} // namespace

CDlgShow::CDlgShow(QWidget *mainWindow) : CMagnetDialog(mainWindow, Qt::Dialog)
{
    setObjectName(QString::number(MessageBox::Window));
    // Closing the window deletes the box, but the OK button only hides it, so it lives on until
    // replaced.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(this);
    label->setObjectName(QString::number(MessageBox::Text));
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(MessageBox::Ok));
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    resize(300, 120);
}

CDlgShow *CDlgShow::current() { return shownBox.data(); }

CDlgShow *CDlgShow::ShowMessageBox(QWidget *mainWindow, const QString &text, const QString &caption)
{
    // Any earlier box is destroyed first, so at most one exists at a time.
    if (shownBox)
        delete shownBox.data();
    auto *box = new CDlgShow(mainWindow);
    shownBox = box;
    if (mainWindow) {
        const QRect client = mainWindow->rect();
        const QPoint origin = mainWindow->mapToGlobal(QPoint(0, 0));
        // Centred in global coordinates over the main window's client area: an 800x600 client and
        // a 300x120 box put its corner 250, 240 pixels in.
        box->move(origin + QPoint((client.width() - box->width()) / 2, (client.height() - box->height()) / 2));
    }
    box->setWindowTitle(caption);
    box->SetMessageText(text);
    describeIdentifiers(box);
    box->show();
    return box;
}

void CDlgShow::SetMessageText(const QString &text)
{
    // The text is cut to 511 characters, the same limit as CDxException messages.
    text_ = text.left(511);
    auto *label = findChild<QLabel *>(QString::number(MessageBox::Text));
    // The label takes the main window's font when there is a parent; without one it keeps its own.
    if (parentWidget())
        label->setFont(parentWidget()->font());
    label->setText(text_);
    // Repainted at once, not at the next pass of the event loop.
    label->repaint();
}
