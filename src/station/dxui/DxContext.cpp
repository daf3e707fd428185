#include "DxContext.h"

#include <algorithm>

void CreateDxContext(QWidget *window, DxContext &context)
{
    context.window = window;
    if (!window)
        return;
    const QRect outer = window->frameGeometry();
    const int width = std::max(outer.width(), MIN_BACK_BUFFER);
    const int height = std::max(outer.height(), MIN_BACK_BUFFER);
    context.backBuffer = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (context.backBuffer.isNull())
        throw CDxException(QStringLiteral("Failed to creat Direct3D Device!"));
    context.backBuffer.fill(context.clearColour);
}

void DestroyDxContext(DxContext &context)
{
    context.backBuffer = QImage();
    context.window = nullptr;
}
