#pragma once
// The map's view: which longitude and latitude lie at the window's centre
// and how many pixels a degree of latitude takes. The projection is
// equirectangular with longitudes shortened by the cosine of the centre's
// latitude, so that near the centre a kilometre is as long across as up;
// it is the projection of the world image the raster layer draws, so a
// picture and the vectors over it stay in register at every zoom.
//
// The world ends at the poles and goes on round in longitude: the view
// never shows beyond a pole (zoomed out, the world's height fills the
// window), and east of 180 E the map goes on with 180 W.

#include <QLineF>
#include <QPointF>
#include <QSize>
#include <QTransform>

class MapView {
public:
    static constexpr double MIN_SCALE = 0.5;       // pixels a degree, whatever the window
    static constexpr double MAX_SCALE = 2000000.0; // about 5 cm a pixel
    static constexpr double MAX_CENTRE_LATITUDE = 85.0;

    MapView() = default;
    MapView(double longitude, double latitude, double pixelsPerDegree, QSize window);

    double centreLongitude() const { return lon_; }
    double centreLatitude() const { return lat_; }
    double scale() const { return scale_; }
    QSize window() const { return window_; }
    // The widest zoom: the world from pole to pole fills the window's height.
    double minimumScale() const;

    void setWindow(QSize window);
    void setCentre(double longitude, double latitude);
    void setScale(double pixelsPerDegree);

    // Window pixels to (longitude, latitude) degrees, longitude within
    // -180..180, and back; a longitude is drawn where it is nearest the
    // view's centre.
    QPointF toMap(QPointF pixel) const;
    QPointF toPixel(double longitude, double latitude) const;
    // A line between two map points, the short way round.
    QLineF toPixels(QPointF from, QPointF to) const;
    // Degrees to pixels for the copy of the world about the centre: its
    // longitudes run on past 180 and before -180.
    QTransform transform() const;

    // Zooms by `factor` keeping the map point under `pixel` where it is.
    void zoomAbout(QPointF pixel, double factor);
    // Moves the view's centre by (dx, dy) pixels; the map's content moves the
    // other way (a drag of the map by d is shiftView(-d)).
    void shiftView(double dx, double dy);

private:
    double xScale() const;
    void clampCentre();

    double lon_ = 0, lat_ = 0;
    double scale_ = 100;
    QSize window_ {640, 480};
};
