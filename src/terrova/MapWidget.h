#pragma once
// The map component the station hosts: it opens a geoset, draws its raster,
// vector and place layers and the overlay layers the station writes, pans
// and zooms, runs the built-in and custom tools and reports what the
// operator does in map coordinates (longitude, latitude in degrees).

#include "FeatureLayer.h"
#include "GeosetLoader.h"
#include "RasterLayer.h"
#include "Geoset.h"
#include "MapView.h"
#include "VectorData.h"

#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class QProgressBar;

class MapWidget : public QWidget {
    Q_OBJECT
public:
    // Built-in tools.
    enum Tool {
        TOOL_ARROW = 1000,
        TOOL_PAN = 1001,
        TOOL_CENTRE = 1002,
        TOOL_ZOOM_IN = 1003,
        TOOL_ZOOM_OUT = 1004,
        TOOL_TEXT = 1006,
        TOOL_CLEAR_PHOTO_POINTS = 1009,
        TOOL_RULER = 1012,
    };
    // Kinds of custom tools: a click, a drag from point to point, a
    // rectangle, a polyline reported once per click.
    enum ToolKind { KIND_POINT = 0, KIND_LINE = 1, KIND_RECTANGLE = 3, KIND_POLYLINE = 4 };

    explicit MapWidget(QWidget *parent = nullptr);
    ~MapWidget() override;

    // Opens a geoset; on failure the map stays as it was and `error` says why.
    bool openGeoset(const QString &path, QString &error);
    // Opens a geoset as openGeoset does, but reads its files on a thread of
    // its own and returns at once: a large map takes seconds. The window
    // shows the progress meanwhile; the first map shown draws each layer as
    // it is read, while a map already shown stays until the new one is
    // whole. geosetOpened tells the end. Opening another geoset gives up
    // this one, which then tells nothing.
    void beginOpenGeoset(const QString &path);
    // A geoset is being read.
    bool isOpening() const { return loader_ != nullptr; }
    bool hasGeoset() const { return !geoset_.path.isEmpty(); }
    const Geoset &geoset() const { return geoset_; }

    FeatureLayer *addOverlayLayer(const QString &name);
    FeatureLayer *overlay(const QString &name);
    void clearOverlays();
    // The layer the built-in tools write into: the ruler leaves its measured
    // line there, the text tool its text. Without one they leave nothing.
    void setInsertionLayer(FeatureLayer *layer) { insertion_ = layer; }
    FeatureLayer *insertionLayer() const { return insertion_; }
    // Asks the operator for the text tool's text; empty cancels. A dialog
    // unless replaced.
    std::function<QString()> askText;

    void setActiveTool(int tool)
    {
        activeTool_ = tool;
        polyline_.clear();
        rulerFrom_.reset();
    }
    int activeTool() const { return activeTool_; }
    void defineTool(int number, int kind) { customTools_[number] = kind; }

    QPointF screenToMap(QPointF pixel) const { return view_.toMap(pixel); }
    QPointF mapToScreen(double longitude, double latitude) const { return view_.toPixel(longitude, latitude); }
    void setCentre(double longitude, double latitude);
    const MapView &view() const { return view_; }
    // Metres between two map points on the WGS84 ellipsoid.
    static double mapDistance(double x1, double y1, double x2, double y2);

    // Redraws overlay changes made since the last call (after a batch).
    void refreshOverlays();
    // Where the overlay symbols' labels stand in the window now, in the
    // order of their symbols: a null box for a label left out, as no room
    // beside its symbol keeps clear of the labels before it.
    std::vector<QRect> labelBoxes() const;

    // A place of a places layer: "name,longitude,latitude[,population]".
    using Place = MapPlace;
    // Reads a places file, the most populous first (in file order where
    // the population is the same or not given).
    static bool readPlaces(const QString &path, std::vector<Place> &places, QString &error)
    {
        return readPlacesFile(path, places, error);
    }

signals:
    void mouseMoved(double longitude, double latitude);
    void mouseReleased(Qt::MouseButton button, double longitude, double latitude);
    void toolUsed(int tool, double x1, double y1, double x2, double y2, double distance);
    // A polyline tool's points so far (longitude, latitude), reported at
    // each click; a double click or another tool starts a new polyline.
    void polylineChanged(int tool, const QList<QPointF> &points);
    void viewChanged();
    // beginOpenGeoset has ended: the geoset is shown, or (`ok` false) the
    // map is as it was and `error` says why.
    void geosetOpened(bool ok, const QString &error);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    struct LoadedLayer : LayerData {
        LoadedLayer() = default;
        explicit LoadedLayer(LayerData &&data);
        mutable std::vector<QStaticText> names; // laid out once, when first shown
        mutable std::vector<int> nameWidths;    // pixels, measured when first shown
    };
    // Shows a geoset read whole; `placeView`: at its own centre and scale.
    void adopt(Geoset geoset, std::vector<LoadedLayer> layers, bool placeView);
    // Takes what the loader has read since last time.
    void takeLoaded();
    // Stops reading a geoset, and forgets what of it is shown.
    void giveUpOpening();
    void placeProgress();
    // A symbol drawn once into an image and copied from there after.
    const QImage &symbolImage(int symbol, int rotation, const QColor &colour) const;
    // A symbol's label and where it goes (null when it is left out).
    struct PlacedLabel {
        const MapFeature *feature;
        QPointF at; // the symbol, in pixels
        QRect box;
    };
    // Each label beside its symbol where it keeps clear of the labels placed
    // before it (and of the other labelled symbols, where there is room
    // enough), so that the close points at a survey's line ends read apart.
    std::vector<PlacedLabel> placeLabels(const QFontMetrics &metrics) const;
    void drawOverlay(QPainter &p, const FeatureLayer &layer, const std::vector<PlacedLabel> &labels) const;
    // The geoset's own layers for the present view, drawn once and kept
    // until the view or the map changes; overlays go over it each paint.
    void drawBase(QPainter &p) const;
    // Chooses the place names the present view shows: the most populous
    // first, each clear of those already chosen.
    void layOutNames(const QFontMetrics &metrics);
    // Which of the chosen names an overlay symbol or label would cover.
    std::vector<bool> coveredNames(const QFontMetrics &metrics) const;
    // The part of the window the overlays draw on, as they stand now.
    QRect overlayExtent() const;
    void drawNames(QPainter &p) const;
    // The width of an overlay label in the widget's font, measured once.
    int labelWidth(const QString &label, const QFontMetrics &metrics) const;
    void viewMoved();
    void finishTool(QPointF from, QPointF to);
    int currentKind() const;

    MapView view_;
    Geoset geoset_;
    std::vector<LoadedLayer> layers_;
    // The geoset being read, and what of it is read; with no geoset shown
    // yet, its layers are shown as they come.
    std::unique_ptr<GeosetLoader> loader_;
    std::optional<Geoset> opening_;
    std::vector<LoadedLayer> openingLayers_;
    bool showingPartly_ = false;
    QProgressBar *progress_ = nullptr;
    std::vector<std::unique_ptr<FeatureLayer>> overlays_;
    FeatureLayer *insertion_ = nullptr;
    int activeTool_ = TOOL_ARROW;
    std::map<int, int> customTools_;
    bool dragging_ = false;
    QPointF pressAt_, lastAt_;
    QList<QPointF> polyline_;
    // The ruler's first click (map coordinates): the second click measures.
    std::optional<QPointF> rulerFrom_;
    QImage base_;     // the geography of the present view
    QImage backdrop_; // the geography with the names that are clear to show
    struct PlacedName {
        QRect box;
        QPointF pixel;
        const LoadedLayer *layer;
        std::size_t index;
    };
    std::vector<PlacedName> names_;
    std::vector<std::vector<int>> nameCells_; // names_ by grid cell of the window
    std::vector<bool> covered_;
    QRect overlayDrawn_; // what the last paint drew overlays over
    bool backdropValid_ = false;
    mutable std::map<std::tuple<int, int, QRgb>, QImage> symbols_;
    mutable QHash<QString, int> labelWidths_;
    bool baseValid_ = false;
};

// Draws one of the station's map symbols centred at `at`, turned clockwise
// by `rotation` degrees: 48 arrow, 53 aircraft, 55 photo, 59 parachute,
// 60 waypoint, 61 home, 68 mask; other characters draw a small dot.
void drawMapSymbol(QPainter &p, int symbol, QPointF at, double rotation, const QColor &colour, double size = 18);
