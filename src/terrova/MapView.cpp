#include "MapView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

} // namespace

MapView::MapView(double longitude, double latitude, double pixelsPerDegree, QSize window) : window_(window)
{
    setScale(pixelsPerDegree);
    setCentre(longitude, latitude);
}

double MapView::minimumScale() const { return std::max(MIN_SCALE, window_.height() / 180.0); }

void MapView::setWindow(QSize window)
{
    window_ = window;
    setScale(scale_);
}

void MapView::setCentre(double longitude, double latitude)
{
    lon_ = std::remainder(longitude, 360.0);
    lat_ = latitude;
    clampCentre();
}

void MapView::setScale(double pixelsPerDegree)
{
    scale_ = std::clamp(pixelsPerDegree, minimumScale(), MAX_SCALE);
    clampCentre();
}

void MapView::clampCentre()
{
    // The window's top and bottom rows stay on the world.
    const double reach = std::max(0.0, 90.0 - window_.height() / (2.0 * scale_));
    const double limit = std::min(MAX_CENTRE_LATITUDE, reach);
    lat_ = std::clamp(std::isfinite(lat_) ? lat_ : 0.0, -limit, limit);
    if (!std::isfinite(lon_))
        lon_ = 0;
}

double MapView::xScale() const { return scale_ * std::cos(lat_ * PI / 180.0); }

QTransform MapView::transform() const
{
    const double xs = xScale();
    return QTransform(xs, 0, 0, -scale_, window_.width() / 2.0 - lon_ * xs, window_.height() / 2.0 + lat_ * scale_);
}

QPointF MapView::toMap(QPointF pixel) const
{
    const double longitude = lon_ + (pixel.x() - window_.width() / 2.0) / xScale();
    const double latitude = lat_ - (pixel.y() - window_.height() / 2.0) / scale_;
    return QPointF(std::remainder(longitude, 360.0), latitude);
}

QPointF MapView::toPixel(double longitude, double latitude) const
{
    const double east = std::remainder(longitude - lon_, 360.0);
    return QPointF(window_.width() / 2.0 + east * xScale(), window_.height() / 2.0 - (latitude - lat_) * scale_);
}

QLineF MapView::toPixels(QPointF from, QPointF to) const
{
    const QPointF a = toPixel(from.x(), from.y());
    const double east = std::remainder(to.x() - from.x(), 360.0);
    return QLineF(a, a + QPointF(east * xScale(), -(to.y() - from.y()) * scale_));
}

void MapView::zoomAbout(QPointF pixel, double factor)
{
    // Where the pixel is on the map, counted from the centre: a view wider
    // than the world holds the same longitude more than once.
    const double east = (pixel.x() - window_.width() / 2.0) / xScale();
    const QPointF anchor(lon_ + east, lat_ - (pixel.y() - window_.height() / 2.0) / scale_);
    setScale(scale_ * factor);
    // Put the anchor back under the pixel. Moving north changes how long a
    // degree of longitude is, so settle it in two steps. The centre is
    // followed unwrapped here, as the anchor was measured from it.
    double centre = lon_;
    for (int i = 0; i < 2; ++i) {
        const double xs = xScale();
        const double x = window_.width() / 2.0 + (anchor.x() - centre) * xs;
        const double y = window_.height() / 2.0 - (anchor.y() - lat_) * scale_;
        centre += (x - pixel.x()) / xs;
        setCentre(centre, lat_ - (y - pixel.y()) / scale_);
    }
}

void MapView::shiftView(double dx, double dy) { setCentre(lon_ + dx / xScale(), lat_ - dy / scale_); }
