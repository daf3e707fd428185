/*
 * Draws a push button in the station's own look through the render context, and posts its
 * identifier and page to the main window as an operator command. InitDx must run first; until then
 * paintEvent only fills the button black. DrawButton draws the background, the state's texture and
 * the caption, then presents the frame. paintEvent copies frontImage and asks for a redraw when
 * the picture is stale. SetLit keeps the two captions of a two-state button, and every redraw
 * reports changes in checked, checkable and busy to accessibility.
 */
#include "CButtonDx.h"

#include "DxAccessible.h"
#include "DxDispatch.h"
#include "DxShared.h"
#include "platform/Messages.h"

#include <QAccessible>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Blocks on a modal box naming the missing texture.
void missingTexture(const char *name)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ERROR"), QString::fromLatin1(name), QMessageBox::Ok);
    box.exec();
}

} // namespace

CButtonDx::CButtonDx(QWidget *parent, int controlId) : QPushButton(parent), controlId_(controlId)
{
    // The objectName is the id in decimal, which is how captionControl and findChild look controls
    // up.
    if (controlId)
        setObjectName(QString::number(controlId));
    setAutoDefault(false);
    // The paint covers the whole rectangle, so the background need not be erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    adoptStationInterface(this);
    // Pressed from the keyboard, the button commands the same as by mouse.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A mouse release has already posted this command, so the clicked signal emitted during
        // that release is skipped; only keyboard presses post from here.
        if (!releasingMouse_)
            platform::post(platform::mainWindow(), platform::MSG_OPERATOR_COMMAND,
                           static_cast<platform::WParam>(controlId_), pageId);
    });
}

CButtonDx::~CButtonDx() = default;

void CButtonDx::InitDx(DxContext *context, int pictureId)
{
    context_ = context;
    looks_ = acquireButtonLooks(context, parentWidget());
    // Only the normal and pressed textures are required here; the lit and pending ones are checked
    // when they are drawn.
    if (!looks_->normal.loaded() || !looks_->pressed.loaded())
        throw CDxException(QStringLiteral("Icon File not found"));
    background_ = cutBackground(context, this, pictureId);
    // Marking the picture stale makes the next paint draw it.
    frontValid_ = false;
    update();
}

void CButtonDx::SetOwnFont(const QFont &windowFont)
{
    ownFont_ = std::make_unique<DxFont>();
    CreateDxFont(*ownFont_, windowFont);
    ownFont_->format = DT_CENTER | DT_VCENTER;
}

void CButtonDx::captureCaptions()
{
    // Captures the captions once; a caption still empty takes the current text.
    if (!captionsPending)
        return;
    if (unlitCaption.isEmpty())
        unlitCaption = text();
    if (litCaption.isEmpty())
        litCaption = text();
    captionsPending = false;
}

void CButtonDx::SetLit(bool newLit, const QString *litText, const QString *unlitText)
{
    // The first SetLit fixes both captions, and a missing text takes the current one: SetLit(true)
    // without texts records the button's text for both states.
    if (captionsPending) {
        unlitCaption = unlitText ? *unlitText : text();
        litCaption = litText ? *litText : text();
        captionsPending = false;
    }
    twoState_ = true;
    // With no change and no forced redraw, only accessibility is updated.
    if (newLit == lit && !forceRedraw) {
        announceStates();
        return;
    }
    lit = newLit;
    forceRedraw = false;
    // The text changes only when a caption is given for the new state.
    if (lit && litText)
        setText(*litText);
    else if (!lit && unlitText)
        setText(*unlitText);
    DrawButton();
}

// kind -1 gives the other state's caption, 0 the text now shown, and 1 the current state's
// caption; any other kind gives an empty string.
QString CButtonDx::caption(int kind)
{
    captureCaptions();
    switch (kind) {
    case -1:
        return lit ? unlitCaption : litCaption;
    case 0:
        return text();
    case 1:
        return lit ? litCaption : unlitCaption;
    default:
        return {};
    }
}

// The button's own font comes first, then the shared looks' font, then the widget font.
QFont CButtonDx::captionFont() const { return ownFont_ ? ownFont_->font : looks_ ? looks_->font.font : font(); }

void CButtonDx::announceStates()
{
    // The button reads as busy while unacknowledged, and as checked only when it is two-state and
    // lit.
    const bool checked = twoState_ && lit, busy = !acknowledged;
    QAccessible::State changes;
    changes.checkable = twoState_ != toldTwoState_;
    changes.checked = checked != toldChecked_;
    changes.busy = busy != toldBusy_;
    toldTwoState_ = twoState_;
    toldChecked_ = checked;
    toldBusy_ = busy;
    if (!changes.checkable && !changes.checked && !changes.busy)
        return;
    QAccessibleStateChangeEvent event(this, changes);
    QAccessible::updateAccessibility(&event);
}

void CButtonDx::DrawButton()
{
    // Whoever changed the lit or pending flag redraws: the change is told here.
    announceStates();
    // With no device nothing is drawn and frontValid_ stays false, so the next paint asks again.
    if (!context_ || !context_->hasDevice())
        return;
    const ButtonLooks &looks = *looks_;
    textAlpha = 255;
    const QRect r = rect();
    drawControlBackground(context_, this, background_.get());

    // Lit only moves between the normal and lit states; pressed and disabled take precedence over
    // it.
    if (drawState == STATE_NORMAL && lit)
        drawState = STATE_LIT;
    else if (drawState == STATE_LIT && !lit)
        drawState = STATE_NORMAL;
    const DxTexture *look = nullptr;
    const char *missing = nullptr;
    switch (drawState) {
    case STATE_LIT:
        look = acknowledged ? &looks.lit : &looks.pending;
        missing = "m_pTexActivate is NULL";
        break;
    case STATE_PRESSED:
        look = &looks.pressed;
        missing = "m_pTexDown is NULL";
        break;
    // The disabled state draws no texture, only the veil, with its caption at alpha 128.
    case STATE_DISABLED: {
        textAlpha = 128;
        DxLine frame = looks.frameLine;
        DrawFrameDx(r, context_, frame, 3.0f, 0xC0202020, 0x20C0C0C0); // a faint grey veil
        break;
    }
    default:
        look = acknowledged ? &looks.normal : &looks.pending;
        missing = "m_pTexNorm is NULL";
        break;
    }
    // look is null only in the disabled state.
    if (look && look->loaded())
        DrawTexture(look, &r, context_, this, nullptr, DX_DRAW);
    else if (look)
        missingTexture(missing);

    if (!text().isEmpty()) {
        DxFont font = ownFont_ ? *ownFont_ : looks.font;
        const std::uint32_t colour = acknowledged ? textColour : PENDING_TEXT;
        // The colour is kept and the top byte is replaced with the alpha, so at 128 the caption
        // draws at about half opacity.
        font.colour = (colour & 0x00FFFFFF) | (static_cast<std::uint32_t>(textAlpha) << 24);
        DrawTextDx(font, text(), context_, this, r);
    }
    // After presenting, the text is recorded so that paintEvent can tell whether the picture still
    // matches it.
    DrawTexture(nullptr, &r, context_, this, &r, DX_PRESENT);
    frontValid_ = true;
    drawnText_ = text();
    ++redraws_;
}

void CButtonDx::paintEvent(QPaintEvent *)
{
    if (!context_) {
        // Not attached to the render core yet: nothing of the station's look.
        QPainter(this).fillRect(rect(), Qt::black);
        return;
    }
    // Priority runs disabled, then pressed, then lit, then normal. Lit is kept only if drawState
    // already holds it, since DrawButton sets it from the lit flag.
    const int wanted = !isEnabled() ? STATE_DISABLED
                       : isDown()   ? STATE_PRESSED
                                    : (drawState == STATE_LIT ? STATE_LIT : STATE_NORMAL);
    if (wanted != drawState) {
        drawState = wanted;
        frontValid_ = false;
    }
    // A stale picture or changed text causes a full redraw before the copy.
    if (!frontValid_ || drawnText_ != text())
        runDrawRequest([this] { DrawButton(); });
    QPainter painter(this);
    if (!frontImage.isNull())
        painter.drawImage(0, 0, frontImage);
}

void CButtonDx::mousePressEvent(QMouseEvent *e)
{
    QPushButton::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        drawState = STATE_PRESSED;
        DrawButton();
    }
}

void CButtonDx::mouseReleaseEvent(QMouseEvent *e)
{
    // This is posted before the base handling, which may emit clicked; releasingMouse_ keeps that
    // signal from posting the command a second time.
    if (e->button() == Qt::LeftButton)
        // Wherever the cursor is now: the press was the operator's choice.
        platform::post(platform::mainWindow(), platform::MSG_OPERATOR_COMMAND,
                       static_cast<platform::WParam>(controlId_), pageId);
    releasingMouse_ = true;
    QPushButton::mouseReleaseEvent(e);
    releasingMouse_ = false;
    if (e->button() == Qt::LeftButton) {
        drawState = STATE_NORMAL;
        DrawButton();
    }
}

void CButtonDx::changeEvent(QEvent *e)
{
    QPushButton::changeEvent(e);
    // The disabled look and the caption font both depend on these changes, so the drawn picture is
    // out of date.
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange)
        frontValid_ = false;
}

void CButtonDx::resizeEvent(QResizeEvent *e)
{
    QPushButton::resizeEvent(e);
    // A new size makes the drawn picture the wrong size, so it is redrawn on the next paint.
    frontValid_ = false;
}
