#include "MapView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

} // namespace

MapView::MapView(double longitude, double latitude, double pixelsPerDegree, QSize window) : window_(window)
{
    setCentre(longitude, latitude);
    setScale(pixelsPerDegree);
}

void MapView::setCentre(double longitude, double latitude)
{
    lon_ = std::remainder(longitude, 360.0);
    lat_ = std::clamp(latitude, -85.0, 85.0);
}

void MapView::setScale(double pixelsPerDegree)
{
    scale_ = std::clamp(pixelsPerDegree, MIN_SCALE, MAX_SCALE);
}

double MapView::xScale() const
{
    return scale_ * std::cos(lat_ * PI / 180.0);
}

QPointF MapView::toMap(QPointF pixel) const
{
    const double longitude = lon_ + (pixel.x() - window_.width() / 2.0) / xScale();
    const double latitude = lat_ - (pixel.y() - window_.height() / 2.0) / scale_;
    return QPointF(longitude, latitude);
}

QPointF MapView::toPixel(double longitude, double latitude) const
{
    return QPointF(window_.width() / 2.0 + (longitude - lon_) * xScale(),
                   window_.height() / 2.0 - (latitude - lat_) * scale_);
}

void MapView::zoomAbout(QPointF pixel, double factor)
{
    const QPointF anchor = toMap(pixel);
    setScale(scale_ * factor);
    // Put the anchor back under the pixel. Moving north changes how long a
    // degree of longitude is, so settle it in two steps.
    for (int i = 0; i < 2; ++i) {
        const QPointF moved = toPixel(anchor.x(), anchor.y());
        shiftView(moved.x() - pixel.x(), moved.y() - pixel.y());
    }
}

void MapView::shiftView(double dx, double dy)
{
    setCentre(lon_ + dx / xScale(), lat_ - dy / scale_);
}
