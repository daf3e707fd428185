#pragma once
// The render core: one back buffer shared by every window that draws through
// it. A window draws into the top-left area of the back buffer in its own
// client coordinates, then presents that area into itself. Everything runs
// on the interface thread, one window's draw-and-present at a time.
//
// The primitives are sprites (a texture scaled, then rotated about a pivot of
// the back buffer, modulated by a colour), antialiased wide lines and text in
// a rectangle with format flags. Textures come from the station's embedded
// pictures, opaque magenta being transparent.

#include "CDxException.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>

struct DxContext {
    QPointer<QWidget> window; // the main window
    QImage backBuffer;        // ARGB32 premultiplied, fixed at creation
    std::uint32_t clearColour = 0xFF6495ED;
    // While set, drawing is limited to this part of the back buffer: a
    // window that will present only part of what it draws says which.
    QRect clip;

    bool hasDevice() const { return !backBuffer.isNull(); }
};

// A painter on the back buffer, limited to the context's clip.
class QPainter;
void beginBackBuffer(QPainter &painter, DxContext &context);

struct DxTexture {
    QImage image;     // ARGB32 premultiplied; null until loaded
    QRect sourceRect; // the part that is drawn
    int width = 0, height = 0;
    std::uint32_t colour = 0xFFFFFFFF; // modulation colour of every draw
    float pivotX = 0, pivotY = 0;      // rotation centre, back-buffer pixels
    float angle = 0;                   // radians, clockwise on screen

    bool loaded() const { return !image.isNull(); }

    // The image modulated by `colour`, kept until the colour changes.
    const QImage &modulated() const;

private:
    mutable QImage cache_;
    mutable std::uint32_t cacheColour_ = 0xFFFFFFFF;
    mutable qint64 cacheKey_ = 0;
};

struct DxLine {
    float width = 1.0f;
    std::uint32_t colour = 0xFF000000;
};

// Text format flags.
enum : std::uint32_t {
    DT_LEFT = 0x00,
    DT_CENTER = 0x01,
    DT_RIGHT = 0x02,
    DT_VCENTER = 0x04,
    DT_BOTTOM = 0x08,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
};

struct DxFont {
    QFont font;
    bool created = false;
    std::uint32_t format = 0;
    std::uint32_t colour = 0xFF000000;
};

// A window that shows what is presented into it: its paint handler only
// copies its front image to the screen.
class DxPresentable {
public:
    virtual ~DxPresentable() = default;
    QImage frontImage;
};

// DrawTexture flags.
enum : unsigned { DX_DRAW = 0x01, DX_PRESENT = 0x02, DX_CLEAR = 0x80 };

constexpr int MIN_BACK_BUFFER = 1024;
// The blank square presets of 32 to 2048 pixels.
constexpr int PRESET_TEXTURE_IDS[7] = {169, 170, 171, 172, 173, 174, 175};

// Sizes the back buffer from the window's outer size, each side at least
// 1024. Raises CDxException when the buffer cannot be had.
void CreateDxContext(QWidget *window, DxContext &context);
void DestroyDxContext(DxContext &context);

// Makes every opaque magenta pixel transparent.
void applyColourKey(QImage &picture);
// Loads embedded picture `resourceId`; raises CDxException when it cannot.
void LoadTexture(DxTexture &texture, const DxContext *context, int resourceId);
// Loads the smallest blank preset covering a width x height window.
void LoadPresetTexture(const DxContext *context, int width, int height, DxTexture &texture,
                       const int (&presetIds)[7] = PRESET_TEXTURE_IDS);
// The preset chosen for a window: 0 when it is larger than 2048 either way.
int presetSizeFor(int width, int height);
void CopyTexturePixels(DxTexture *dest, QRect destRect, const DxTexture *src, QRect srcRect);

void CreateDxLine(DxLine &line, const DxContext *context, float width, std::uint32_t colour);
void CreateDxFont(DxFont &font, const QFont &logFont);

void DrawTexture(const DxTexture *texture, const QRect *destRect, DxContext *context, QWidget *window,
                 const QRect *srcRect, unsigned flags);
void DrawTextDx(const DxFont &font, const QString &text, DxContext *context, QWidget *window, QRect rect);
void DrawLineDx(QPointF a, QPointF b, DxContext *context, QWidget *window, const DxLine &line);
void DrawFrameDx(QRect rect, DxContext *context, DxLine &line, float width, std::uint32_t outlineColour,
                 std::uint32_t fillColour);

// Qt alignment and text flags for DT_ format flags.
int alignmentForFormat(std::uint32_t format);
