#pragma once
// The render context: one back buffer shared by every window that draws
// through it. Windows draw into the back buffer and present a rectangle of it
// into themselves.

#include "CDxException.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>

struct DxContext {
    QPointer<QWidget> window;   // the main window
    QImage backBuffer;          // ARGB32 premultiplied, fixed at creation
    std::uint32_t clearColour = 0xFF000000;
};

constexpr int MIN_BACK_BUFFER = 1024;

// Sizes the back buffer from the window's outer size, each side at least
// 1024. Raises CDxException when the buffer cannot be had.
void CreateDxContext(QWidget *window, DxContext &context);
void DestroyDxContext(DxContext &context);
