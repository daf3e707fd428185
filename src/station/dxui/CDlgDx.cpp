/*
 * Draws a tool-panel page from its resource picture and keeps a bounded table of its controls for
 * lookup by identifier. It turns the replay and route controls' Qt signals into pacing callbacks
 * and posted operator commands. Presses, moves and releases on the page feed one BodyDrag, which
 * moves the top-level window. connectNotifications finds its controls by object name, so it must
 * run after they are created and named.
 */
#include "CDlgDx.h"

#include "controls/ControlIds.h"
#include "platform/Messages.h"

#include <QComboBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

CDlgDx::CDlgDx(QWidget *parent, int templateId, int pictureId)
    : QWidget(parent), templateId_(templateId), pictureId_(pictureId)
{
    // The template number as object name lets lookups by name find the page.
    setObjectName(QString::number(templateId));
}

bool CDlgDx::registerControl(int controlId, QWidget *control)
{
    // A null control, or any control once 32 entries are stored, is refused and nothing is added.
    if (static_cast<int>(controls_.size()) >= MAX_CONTROLS || !control)
        return false;
    controls_.emplace_back(controlId, control);
    return true;
}

QWidget *CDlgDx::control(int controlId) const
{
    // Registered controls come first, in a linear scan, so a duplicated identifier returns its
    // first registration.
    for (const auto &[id, widget] : controls_)
        if (id == controlId)
            return widget;
    // Controls inside a group frame are the frame's children.
    return findChild<QWidget *>(QString::number(controlId));
}

int CDlgDx::pacingForText(const QString &text)
{
    // Only leading decimal digits count: "256ms" gives 256, and text starting with a non-digit
    // gives 0.
    int value = 0;
    for (QChar c : text) {
        if (!c.isDigit())
            break;
        value = value * 10 + c.digitValue();
    }
    return value;
}

// Linear up to 40, then six times steeper: 40 gives 40, 41 gives 46, and 100 gives 400.
int CDlgDx::pacingForSlider(int p) { return p > 40 ? 6 * p - 200 : p; }

void CDlgDx::connectNotifications()
{
    auto *pace = findChild<QComboBox *>(QString::number(ControlPage::ReplaySpeedList));
    if (pace)
        connect(pace, &QComboBox::currentTextChanged, this, [this](const QString &text) {
            if (replayPacingChanged)
                replayPacingChanged(pacingForText(text));
        });
    auto *slider = findChild<QSlider *>(QString::number(ControlPage::ReplaySlider));
    if (slider)
        connect(slider, &QSlider::sliderReleased, this, [this, slider] {
            if (replayPacingChanged)
                replayPacingChanged(pacingForSlider(slider->value()));
        });
    auto *list = findChild<QListWidget *>(QString::number(RoutePage::WaypointList));
    if (list) {
        connect(list, &QListWidget::currentRowChanged, this, [this] {
            // Posts to the main window with the page's template number, so the handler can tell
            // which page's list changed.
            platform::post(platform::mainWindow(), platform::MSG_OPERATOR_COMMAND, RoutePage::ListSelected,
                           templateId_);
        });
        connect(list, &QListWidget::itemDoubleClicked, this, [this] {
            platform::post(platform::mainWindow(), platform::MSG_OPERATOR_COMMAND, RoutePage::ListDoubleClicked,
                           templateId_);
        });
    }
}

void CDlgDx::paintEvent(QPaintEvent *)
{
    if (!pictureId_)
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, QImage(QStringLiteral(":/res/images/%1.png").arg(pictureId_)));
}

void CDlgDx::mousePressEvent(QMouseEvent *e)
{
    // A drag on the page itself moves the whole panel.
    drag_.press(window(), e);
    QWidget::mousePressEvent(e);
}

void CDlgDx::mouseMoveEvent(QMouseEvent *e)
{
    drag_.move(e);
    QWidget::mouseMoveEvent(e);
}

void CDlgDx::mouseReleaseEvent(QMouseEvent *e)
{
    drag_.release();
    QWidget::mouseReleaseEvent(e);
}
