// The render core on the offscreen platform: sprite geometry, presenting,
// presets, pixel copies, frames and lines, read back pixel by pixel.
#include "dxui/DxContext.h"
#include "MessageLoop.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr QRgb RED = 0xFFFF0000, BLUE = 0xFF0000FF, GREEN = 0xFF00FF00, BLACK = 0xFF000000;

struct Surface : QWidget, DxPresentable {
    Surface() { resize(320, 216); }
};

DxTexture solid(int w, int h, QRgb colour)
{
    DxTexture t;
    t.image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    t.image.fill(colour);
    t.width = w;
    t.height = h;
    t.sourceRect = QRect(0, 0, w, h);
    return t;
}

class RenderCore : public ::testing::Test {
protected:
    QWidget main;
    DxContext dx;
    Surface surface;
    void SetUp() override
    {
        main.resize(800, 600);
        CreateDxContext(&main, dx);
        dx.clearColour = BLACK;
        dx.backBuffer.fill(BLACK);
    }
    QRgb at(int x, int y) const { return dx.backBuffer.pixel(x, y); }
};

TEST_F(RenderCore, BackBufferIsAtLeast1024)
{
    EXPECT_EQ(dx.backBuffer.size(), QSize(1024, 1024));
    QWidget big;
    big.resize(1500, 1100);
    DxContext large;
    CreateDxContext(&big, large);
    EXPECT_GE(large.backBuffer.width(), 1500);
    EXPECT_GE(large.backBuffer.height(), 1100);
}

TEST_F(RenderCore, RotationNeedsBothPivotCoordinates)
{
    // Unrotated, the bar covers x 0..99 and y 0..39, so (90,20) is red and (50,60) is black. A
    // quarter turn about (50,20) maps the bar to x 30..70 and y -30..70, which swaps the two
    // results.
    DxTexture bar = solid(100, 40, RED);
    bar.angle = static_cast<float>(M_PI / 2);
    bar.pivotX = 0; // one zero coordinate: drawn unrotated whatever the angle
    bar.pivotY = 20;
    DrawTexture(&bar, nullptr, &dx, &surface, nullptr, DX_DRAW);
    EXPECT_EQ(at(90, 20), RED);
    EXPECT_EQ(at(50, 60), BLACK);

    dx.backBuffer.fill(BLACK);
    bar.pivotX = 50; // about (50, 20): the bar now stands upright
    DrawTexture(&bar, nullptr, &dx, &surface, nullptr, DX_DRAW);
    EXPECT_EQ(at(50, 60), RED);
    EXPECT_EQ(at(90, 20), BLACK);
}

TEST_F(RenderCore, ScaledFirstThenRotatedAboutTheBackBufferPivot)
{
    // The left half is red and the right half is blue, so a half turn shows up as the colours
    // trading sides.
    DxTexture halves = solid(50, 20, RED);
    for (int y = 0; y < 20; ++y)
        for (int x = 25; x < 50; ++x)
            halves.image.setPixel(x, y, BLUE);
    const QRect dest(0, 0, 200, 80);
    // A 200x80 destination scales the 50x20 picture four times each way, so red covers x 0..99 and
    // blue covers x 100..199.
    DrawTexture(&halves, &dest, &dx, &surface, nullptr, DX_DRAW);
    EXPECT_EQ(at(20, 40), RED);
    EXPECT_EQ(at(180, 40), BLUE);
    EXPECT_EQ(at(205, 40), BLACK); // four times as wide, no more

    dx.backBuffer.fill(BLACK);
    halves.pivotX = 100; // the centre of the scaled picture
    halves.pivotY = 40;
    // A half turn about (100,40) sends x to 200-x. (20,40) therefore takes the blue from (180,40),
    // and (180,40) takes the red from (20,40).
    halves.angle = static_cast<float>(M_PI);
    DrawTexture(&halves, &dest, &dx, &surface, nullptr, DX_DRAW);
    EXPECT_EQ(at(20, 40), BLUE);
    EXPECT_EQ(at(180, 40), RED);

    // A part of the texture into a rectangle.
    dx.backBuffer.fill(BLACK);
    halves.angle = 0;
    const QRect rightHalf(25, 0, 25, 20), target(300, 300, 50, 40);
    // The source x 25..49 is all blue and is stretched onto 50x40 at (300,300). Both probed points
    // lie just inside the target's opposite corners.
    DrawTexture(&halves, &target, &dx, &surface, &rightHalf, DX_DRAW);
    EXPECT_EQ(at(302, 302), BLUE);
    EXPECT_EQ(at(348, 338), BLUE);
}

TEST_F(RenderCore, PresentAndDrawAreSeparateSteps)
{
    DxTexture red = solid(320, 216, RED);
    DrawTexture(&red, nullptr, &dx, &surface, nullptr, DX_DRAW);
    EXPECT_TRUE(surface.frontImage.isNull()); // drawn, not shown

    // A green back buffer separates what present copies (the back buffer) from the red texture
    // passed with the call.
    dx.backBuffer.fill(GREEN);
    const QRect r = surface.rect();
    DrawTexture(&red, &r, &dx, &surface, &r, DX_PRESENT); // shown, not drawn
    EXPECT_EQ(at(10, 10), GREEN);
    // The front image takes the surface's 320x216 size. Its far corner holds back-buffer green,
    // not texture red.
    ASSERT_EQ(surface.frontImage.size(), QSize(320, 216));
    EXPECT_EQ(surface.frontImage.pixel(319, 215), GREEN);

    dx.clearColour = BLUE;
    // Only clear and present are asked for here, so no texture is given. The clear fills the whole
    // back buffer, including (1000,1000) outside the surface, and the present then shows blue.
    DrawTexture(nullptr, nullptr, &dx, &surface, nullptr, DX_CLEAR | DX_PRESENT);
    EXPECT_EQ(surface.frontImage.pixel(0, 0), BLUE);
    EXPECT_EQ(at(1000, 1000), BLUE);

    // No window: nothing at all.
    dx.backBuffer.fill(BLACK);
    // The clear is skipped too: (0,0) stays black even though DX_CLEAR is set.
    DrawTexture(&red, nullptr, &dx, nullptr, nullptr, DX_DRAW | DX_CLEAR);
    EXPECT_EQ(at(0, 0), BLACK);
}

TEST_F(RenderCore, ModulationColourFades)
{
    DxTexture white = solid(10, 10, 0xFFFFFFFF);
    white.colour = 0x80FF0000; // half-transparent red
    DrawTexture(&white, nullptr, &dx, &surface, nullptr, DX_DRAW);
    // Half-alpha red times white, over black, gives red of about 255×0x80/255 = 128. The tolerance
    // of 2 allows for premultiplied rounding.
    const QColor c = QColor::fromRgba(at(5, 5));
    EXPECT_NEAR(c.red(), 128, 2);
    EXPECT_EQ(c.green(), 0);
    EXPECT_EQ(c.blue(), 0);
}

TEST_F(RenderCore, PresetsByWindowSize)
{
    // clang-format off
    const std::pair<QSize, int> cases[] = {{{20, 20}, 32},     {{33, 10}, 64},     {{1024, 1024}, 1024},
                                           {{1025, 10}, 2048}, {{2048, 2048}, 2048}, {{2049, 5}, 0}};
    // clang-format on
    for (const auto &[size, expected] : cases)
        EXPECT_EQ(presetSizeFor(size.width(), size.height()), expected) << size.width();
    DxTexture t;
    // 1025x300 picks the 2048 preset, whose last pixel is opaque white.
    LoadPresetTexture(&dx, 1025, 300, t);
    EXPECT_EQ(t.width, 2048);
    EXPECT_EQ(t.image.pixel(2047, 2047), 0xFFFFFFFFu);

    QString shown;
    // The message box is modal, so this zero timer fires from inside the box's own event loop. It
    // records the title and text, then accepts the box so the load can return.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    LoadPresetTexture(&dx, 2049, 10, t);
    EXPECT_EQ(shown, QString::fromUtf8("错误|控件窗口过大超过2048,请设置更大的预设纹理"));
    // After the message, the oversized request leaves a 32-wide texture.
    EXPECT_EQ(t.width, 32);
}

TEST_F(RenderCore, TexturesFromResourcesAndTheColourKey)
{
    DxTexture card;
    // Resource 139 is expected to load at 512 square, with a transparent corner once loaded.
    LoadTexture(card, &dx, 139);
    EXPECT_EQ(card.sourceRect, QRect(0, 0, 512, 512));
    EXPECT_EQ(qAlpha(card.image.pixel(0, 0)), 0); // outside the card
    try {
        LoadTexture(card, &dx, 999);
        FAIL() << "a missing picture must raise";
    } catch (const CDxException &e) {
        EXPECT_EQ(e.GetErrorMessage(), "Failed in calling D3DXCreateTextureFromResource with ID(999)");
    }
    // The unpremultiplied format keeps the written pixels exactly. Only the fully opaque key value
    // is cleared to 0.
    QImage keyed(2, 1, QImage::Format_ARGB32);
    keyed.setPixel(0, 0, 0xFFFF00FF);
    keyed.setPixel(1, 0, 0xFEFF00FF); // not opaque: not the key
    applyColourKey(keyed);
    EXPECT_EQ(keyed.pixel(0, 0), 0u);
    EXPECT_EQ(keyed.pixel(1, 0), 0xFEFF00FFu);
}

TEST_F(RenderCore, PixelCopyStaysInsideBothPictures)
{
    DxTexture dest = solid(32, 32, BLACK);
    DxTexture src = solid(100, 100, RED);
    // Source runs out after 10 columns and rows, the destination after 12.
    CopyTexturePixels(&dest, QRect(20, 20, 50, 50), &src, QRect(90, 90, 50, 50));
    EXPECT_EQ(dest.image.pixel(20, 20), RED);
    EXPECT_EQ(dest.image.pixel(29, 29), RED);
    EXPECT_EQ(dest.image.pixel(30, 29), BLACK);
    EXPECT_EQ(dest.image.pixel(29, 30), BLACK);
    EXPECT_EQ(dest.image.pixel(19, 19), BLACK);

    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    DxTexture empty;
    // An empty destination image raises a message box instead of copying. The timer above reads
    // the text and closes the box.
    CopyTexturePixels(&empty, QRect(0, 0, 4, 4), &src, QRect(0, 0, 4, 4));
    EXPECT_EQ(shown, QString::fromUtf8("Dest图片加载错误"));
}

TEST_F(RenderCore, FramesAndLines)
{
    DxLine line;
    CreateDxLine(line, &dx, 16.0f, 0xF00040CF);
    EXPECT_EQ(line.width, 16.0f);
    EXPECT_EQ(line.colour, 0xF00040CFu);

    // A zero-height frame and a zero-length line leave the whole 200x200 corner unchanged.
    DrawFrameDx(QRect(10, 10, 100, 0), &dx, line, 3.0f, RED, 0xFF00FF00);
    DrawLineDx(QPointF(50, 50), QPointF(50, 50), &dx, &surface, line);
    EXPECT_EQ(dx.backBuffer.copy(0, 0, 200, 200), [] {
        QImage black(200, 200, QImage::Format_ARGB32_Premultiplied);
        black.fill(BLACK);
        return black;
    }());

    DrawFrameDx(QRect(10, 10, 100, 60), &dx, line, 3.0f, RED, 0x00FFFFFF); // fill alpha 0: outline only
    EXPECT_EQ(at(10, 40), RED);
    EXPECT_EQ(at(60, 40), BLACK);
    // An opaque fill paints the inside, including (60,14) just below the 3-pixel border at the top
    // edge.
    DrawFrameDx(QRect(10, 10, 100, 60), &dx, line, 3.0f, RED, GREEN);
    EXPECT_EQ(at(60, 40), GREEN);
    EXPECT_EQ(at(60, 14), GREEN);

    DxLine wide;
    CreateDxLine(wide, &dx, 9.0f, BLUE);
    // A width of 9 centred on y=300 spans about 295.5..304.5. So y=303 is blue and y=307 is not.
    DrawLineDx(QPointF(300, 300), QPointF(400, 300), &dx, &surface, wide);
    EXPECT_EQ(at(350, 300), BLUE);
    EXPECT_EQ(at(350, 303), BLUE);
    EXPECT_EQ(at(350, 307), BLACK);
}

TEST_F(RenderCore, TextNeedsAFont)
{
    DxFont font;
    // Drawing with a font that was never created throws.
    EXPECT_THROW(DrawTextDx(font, "N", &dx, &surface, QRect(0, 0, 50, 50)), CDxException);
    CreateDxFont(font, QFont(QStringLiteral("DejaVu Sans"), 20));
    font.colour = 0xFFFFFFFF;
    font.format = DT_CENTER | DT_VCENTER;
    DrawTextDx(font, "W", &dx, &surface, QRect(0, 0, 100, 100));
    int lit = 0;
    // Counting bright pixels shows that a glyph was drawn without depending on exact
    // rasterisation.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            lit += qGray(at(x, y)) > 128;
    EXPECT_GT(lit, 30);
    EXPECT_EQ(alignmentForFormat(DT_CENTER | DT_VCENTER), int(Qt::AlignHCenter | Qt::AlignVCenter));
    // DT_SINGLELINE contributes no alignment bits; only the right and bottom flags map.
    EXPECT_EQ(alignmentForFormat(DT_RIGHT | DT_BOTTOM | DT_SINGLELINE), int(Qt::AlignRight | Qt::AlignBottom));
}

} // namespace
