/*
 * Shows a geoset's layers under overlay layers of symbols, lines, texts and labels, and turns
 * mouse use into view changes and tool signals. Painting keeps two cached images: base_ holds the
 * geography drawn for every copy of the world the view meets, and redrawing it also lays out place
 * names on a grid of cells. backdrop_ is base_ plus the names that no overlay hides. The overlays
 * are painted over the backdrop on every paint. A geoset is read either at once by openGeoset or
 * on a loader's thread by beginOpenGeoset, whose updates arrive through takeLoaded. viewMoved
 * marks base_ stale whenever the view or the layers change.
 */
#include "MapWidget.h"

#include "Geodesy.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QPainterPath>
#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The default colours of a vector layer that gives no valid fill or line colour; SEA covers the
// whole window before any layer is drawn.
const QColor SEA(0x1E, 0x3A, 0x5A);
const QColor LAND(0x5E, 0x6B, 0x4A);
const QColor COAST(0xB8, 0xC4, 0x9A);

// Room kept free about each place name, in pixels, so that names do not
// crowd into a wall of text.
constexpr int NAME_GAP_X = 40, NAME_GAP_Y = 26;
// layOutNames and coveredNames must split the window into the same cells, since nameCells_ is
// indexed by cy * columns + cx.
constexpr int CELL = 64; // grid cells that place names are filed under

// The copies of the world that a view meets, as eastward shifts in degrees:
// east of 180 E the map goes on with 180 W.
std::vector<double> worldShifts(const QRectF &visible)
{
    // Copy k covers longitudes from 360k - 180 to 360k + 180, so floor((x + 180) / 360) picks the
    // copy that x falls in: a view from 170 to 200 gives k from 0 to 1, and so shifts of 0 and
    // 360. At most eight copies are taken, however far the view reaches.
    const int first = int(std::floor((visible.left() + 180) / 360));
    const int last = std::min(first + 7, int(std::floor((visible.right() + 180) / 360)));
    std::vector<double> shifts;
    for (int k = first; k <= last; ++k)
        shifts.push_back(360.0 * k);
    return shifts;
}

// Where an overlay symbol or text stands on the window (labels are placed
// apart, by placeLabels).
QRect footprint(const MapFeature &f, QPointF at, int textWidth, const QFontMetrics &metrics)
{
    if (f.kind == MapFeature::SYMBOL)
        return QRect(at.toPoint() - QPoint(11, 11), QSize(22, 22));
    // Text is drawn with its baseline at `at`, so its box begins one ascent above that point.
    return QRect(at.toPoint() - QPoint(0, metrics.ascent()), QSize(textWidth, metrics.height()));
}

// The fixed height of a placed label's box.
constexpr int LABEL_HEIGHT = 16;
// Half the 22-pixel square that a labelled symbol keeps clear.
constexpr int SYMBOL_HALF = 11;

} // namespace

// Moves to `at` and turns by `rotation` degrees first, so each shape below is written about (0, 0)
// with up along the rotation. save and restore hand the painter back unchanged. A symbol number
// without a case draws a small dot.
void drawMapSymbol(QPainter &p, int symbol, QPointF at, double rotation, const QColor &colour, double size)
{
    p.save();
    p.translate(at);
    p.rotate(rotation);
    p.scale(size / 20.0, size / 20.0); // shapes are drawn in a 20-unit box
    p.setRenderHint(QPainter::Antialiasing);
    QPen outline(QColor(0, 0, 0, 180), 1.2);
    p.setPen(outline);
    p.setBrush(colour);
    switch (symbol) {
    case 48: { // arrow pointing along the rotation
        const QPointF tip[] = {{0, -9}, {6, 6}, {0, 2}, {-6, 6}};
        p.drawPolygon(tip, 4);
        break;
    }
    case 53: { // aircraft seen from above, nose up
        QPainterPath plane;
        plane.moveTo(0, -10);
        plane.lineTo(1.5, -4);
        plane.lineTo(10, 1);
        plane.lineTo(10, 3);
        plane.lineTo(1.5, 1);
        plane.lineTo(1, 6);
        plane.lineTo(4, 8.5);
        plane.lineTo(4, 10);
        plane.lineTo(0, 9);
        plane.lineTo(-4, 10);
        plane.lineTo(-4, 8.5);
        plane.lineTo(-1, 6);
        plane.lineTo(-1.5, 1);
        plane.lineTo(-10, 3);
        plane.lineTo(-10, 1);
        plane.lineTo(-1.5, -4);
        plane.closeSubpath();
        p.drawPath(plane);
        break;
    }
    case 55: // photo: a camera body and lens
        p.drawRoundedRect(QRectF(-7, -5, 14, 10), 2, 2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawEllipse(QPointF(0, 0), 3, 3);
        break;
    case 59: { // parachute: canopy and lines
        QPainterPath canopy;
        canopy.moveTo(-9, -1);
        // From the left edge over the top to the right edge, half a circle of radius 9 about (0,
        // -1); closing the path gives the canopy its flat bottom.
        canopy.arcTo(QRectF(-9, -10, 18, 18), 180, -180);
        canopy.closeSubpath();
        p.drawPath(canopy);
        p.setPen(QPen(colour, 1.2));
        p.drawLine(QPointF(-9, -1), QPointF(0, 9));
        p.drawLine(QPointF(9, -1), QPointF(0, 9));
        p.drawLine(QPointF(0, -1), QPointF(0, 9));
        break;
    }
    case 60: // waypoint: a ring with a centre dot
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, 2.5));
        p.drawEllipse(QPointF(0, 0), 7, 7);
        p.setBrush(colour);
        p.drawEllipse(QPointF(0, 0), 2, 2);
        break;
    case 61: { // home
        const QPointF house[] = {{0, -9}, {9, -1}, {6, -1}, {6, 8}, {-6, 8}, {-6, -1}, {-9, -1}};
        p.drawPolygon(house, 7);
        break;
    }
    case 68: // mask: a cross
        p.setPen(QPen(colour, 3));
        p.drawLine(QPointF(-7, -7), QPointF(7, 7));
        p.drawLine(QPointF(-7, 7), QPointF(7, -7));
        break;
    default:
        p.drawEllipse(QPointF(0, 0), 3, 3);
        break;
    }
    p.restore();
}

MapWidget::MapWidget(QWidget *parent) : QWidget(parent)
{
    // With tracking on, moves arrive without a button held, so mouseMoved reports the pointer's
    // map position and the ruler's line follows it between clicks.
    setMouseTracking(true);
    // paintEvent covers every pixel with backdrop_, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    view_.setWindow(size());
    // askText can be replaced; finishTool calls it for the text tool's words.
    askText = [this] { return QInputDialog::getText(this, QStringLiteral("Text"), QStringLiteral("Text:")); };
    // How far a geoset being opened is read.
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("MapProgress"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(true);
    progress_->setAccessibleName(QStringLiteral("Opening the map"));
    progress_->hide();
}

MapWidget::~MapWidget()
{
    loader_.reset(); // before anything it may still post to goes
}

// One slot per place, lined up by index with places: names holds the QStaticText made when the
// name is first drawn, and nameWidths holds the measured width, with -1 meaning not yet measured.
MapWidget::LoadedLayer::LoadedLayer(LayerData &&data) : LayerData(std::move(data))
{
    names.resize(places.size());
    nameWidths.assign(places.size(), -1);
}

// Reads the geoset and every layer on the calling thread. Any failure returns before the widget is
// touched, so the shown map and any loading in progress stay as they were; only on success is a
// background opening given up and the new map adopted with its own view.
bool MapWidget::openGeoset(const QString &path, QString &error)
{
    Geoset geoset;
    if (!readGeoset(path, geoset, error))
        return false;
    std::vector<LoadedLayer> layers;
    for (const GeosetLayer &layer : geoset.layers) {
        LayerData data;
        if (!readLayer(layer, data, error))
            return false;
        layers.emplace_back(std::move(data));
    }
    giveUpOpening();
    adopt(std::move(geoset), std::move(layers), true);
    return true;
}

void MapWidget::beginOpenGeoset(const QString &path)
{
    giveUpOpening();
    // With no map yet, layers are shown as they arrive; with one, the old map stays shown until
    // the new one has been read in full.
    showingPartly_ = !hasGeoset();
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("Opening %1: %p%").arg(QFileInfo(path).fileName()));
    placeProgress();
    progress_->show();
    progress_->raise();
    // The working folder may change while the files are read.
    loader_ = std::make_unique<GeosetLoader>(QFileInfo(path).absoluteFilePath(), [this] {
        QMetaObject::invokeMethod(
            this, [this] { takeLoaded(); }, Qt::QueuedConnection);
    });
}

void MapWidget::giveUpOpening()
{
    loader_.reset();
    progress_->hide();
    // Layers shown partly belong to the map being given up, so they go, and the accessible name
    // returns to the current geoset's.
    if (showingPartly_) {
        layers_.clear();
        setAccessibleName(geoset_.name);
        baseValid_ = false;
        update();
    }
    showingPartly_ = false;
    opening_.reset();
    openingLayers_.clear();
}

void MapWidget::takeLoaded()
{
    if (!loader_)
        return; // told late, by a reading given up
    // The Update carries the geoset once it has been read, the layers read, the percent done, and
    // whether loading has finished, with ok and error.
    GeosetLoader::Update update = loader_->take();
    if (update.geoset) {
        opening_ = std::move(update.geoset);
        if (!opening_->name.isEmpty())
            progress_->setFormat(QStringLiteral("Opening %1: %p%").arg(opening_->name));
        // The view moves to the new geoset's own centre and scale only while showing partly;
        // otherwise the old map stays as it is viewed.
        if (showingPartly_) {
            setAccessibleName(opening_->name);
            view_.setScale(opening_->scale);
            view_.setCentre(opening_->centreLongitude, opening_->centreLatitude);
            viewMoved();
        }
    }
    for (LayerData &data : update.layers)
        (showingPartly_ ? layers_ : openingLayers_).emplace_back(std::move(data));
    if (showingPartly_ && !update.layers.empty()) {
        baseValid_ = false;
        this->update();
    }
    progress_->setValue(update.percent);
    if (!update.finished)
        return;
    // What was gathered is moved out before giveUpOpening, which clears layers_ when showing
    // partly and also clears opening_ and openingLayers_.
    const bool partly = showingPartly_;
    std::vector<LoadedLayer> layers = std::move(partly ? layers_ : openingLayers_);
    std::optional<Geoset> geoset = std::move(opening_);
    loader_.reset(); // its thread has ended
    giveUpOpening();
    // A failed load, or one without a geoset, reports its error. By now a partly shown map has
    // been cleared, and a map shown before is untouched.
    if (!update.ok || !geoset) {
        emit geosetOpened(false, update.error);
        return;
    }
    // The first map stays where the operator may have moved it meanwhile.
    adopt(std::move(*geoset), std::move(layers), !partly);
    emit geosetOpened(true, QString());
}

// Overlays belong to the old map and are cleared with it. viewMoved marks the base stale, so the
// next paint draws everything afresh.
void MapWidget::adopt(Geoset geoset, std::vector<LoadedLayer> layers, bool placeView)
{
    geoset_ = std::move(geoset);
    layers_ = std::move(layers);
    setAccessibleName(geoset_.name); // a screen reader names the map by what it shows
    clearOverlays();
    if (placeView) {
        // The window is set before the scale, since the smallest scale depends on the window's
        // height.
        view_.setWindow(size());
        view_.setScale(geoset_.scale);
        view_.setCentre(geoset_.centreLongitude, geoset_.centreLatitude);
    }
    viewMoved();
}

void MapWidget::placeProgress()
{
    // The bar is 40 pixels narrower than the widget, kept between 120 and 360, and sits 64 pixels
    // above the bottom: a widget 300 wide gets a bar 260 wide at x 20.
    const int w = std::min(360, std::max(120, width() - 40));
    progress_->setGeometry((width() - w) / 2, std::max(0, height() - 64), w, 24);
}

FeatureLayer *MapWidget::addOverlayLayer(const QString &name)
{
    // The layers are held by unique_ptr, so a returned pointer stays valid as more layers are
    // added, until clearOverlays.
    overlays_.push_back(std::make_unique<FeatureLayer>(name));
    return overlays_.back().get();
}

// addOverlayLayer does not refuse a repeated name, so the first layer added under a name is the
// one found.
FeatureLayer *MapWidget::overlay(const QString &name)
{
    for (auto &layer : overlays_)
        if (layer->name() == name)
            return layer.get();
    return nullptr;
}

void MapWidget::clearOverlays()
{
    insertion_ = nullptr;
    overlays_.clear();
}

void MapWidget::refreshOverlays()
{
    bool changed = false;
    // |= does not stop at the first change, so every layer's flag is taken.
    for (auto &layer : overlays_)
        changed |= layer->takeChanged();
    // Otherwise the repaint covers both where the overlays were painted last (overlayDrawn_, kept
    // by paintEvent) and where they are now.
    if (!changed)
        return;
    // A moving aircraft repaints only where the overlays were and are now,
    // not the whole map; unless names come or go with it, which changes the
    // backdrop.
    if (coveredNames(fontMetrics()) != covered_)
        update();
    else
        update(QRegion(overlayDrawn_) | overlayExtent());
}

// Labels are offered only for labelled symbols within 400 pixels of the window, and are placed in
// overlay order, so earlier symbols take their room first.
std::vector<MapWidget::PlacedLabel> MapWidget::placeLabels(const QFontMetrics &metrics) const
{
    std::vector<PlacedLabel> labels;
    const QRectF near = QRectF(rect()).adjusted(-400, -400, 400, 400);
    for (const auto &layer : overlays_)
        for (const MapFeature &f : layer->features())
            if (f.kind == MapFeature::SYMBOL && !f.label.isEmpty()) {
                const QPointF at = view_.toPixel(f.a.x(), f.a.y());
                if (near.contains(at))
                    labels.push_back({&f, at, {}});
            }
    if (labels.empty())
        return labels;
    // The labelled symbols (the route's points) are what a label should not
    // hide; the others come and go with the flight.
    std::vector<QRect> symbols;
    symbols.reserve(labels.size());
    for (const PlacedLabel &l : labels)
        symbols.push_back(QRect(l.at.toPoint() - QPoint(SYMBOL_HALF, SYMBOL_HALF), QSize(22, 22)));
    std::vector<QRect> taken;
    taken.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        PlacedLabel &l = labels[i];
        const int w = labelWidth(l.feature->label, metrics) + 6, h = LABEL_HEIGHT;
        const QPoint c = l.at.toPoint();
        // right starts just past the symbol's right edge and left ends at its left edge: a
        // 34-pixel label (w 40) at a symbol at (100, 100) is tried first at (111, 92), 40 by 16.
        const int right = c.x() + SYMBOL_HALF, left = c.x() - SYMBOL_HALF - w;
        // Beside the symbol first, as labels read; then above and below it.
        const QRect places[] = {
            QRect(right, c.y() - h / 2, w, h),
            QRect(left, c.y() - h / 2, w, h),
            QRect(right, c.y() - h / 2 - h, w, h),
            QRect(right, c.y() + h / 2, w, h),
            QRect(left, c.y() - h / 2 - h, w, h),
            QRect(left, c.y() + h / 2, w, h),
            QRect(c.x() - w / 2, c.y() - SYMBOL_HALF - h, w, h),
            QRect(c.x() - w / 2, c.y() + SYMBOL_HALF, w, h),
        };
        // except skips one index: in symbols it is the label's own symbol, i; in taken it is
        // taken.size(), past the end, so no placed label is skipped.
        auto clearOf = [](const QRect &box, const std::vector<QRect> &boxes, std::size_t except) {
            for (std::size_t k = 0; k < boxes.size(); ++k)
                if (k != except && boxes[k].intersects(box))
                    return false;
            return true;
        };
        // Clear of every label and of the other points where there is such
        // room, else clear of the labels alone; without room it is left out
        // rather than written over another.
        for (bool spareSymbols : {true, false}) {
            for (const QRect &place : places)
                if (clearOf(place, taken, taken.size()) && (!spareSymbols || clearOf(place, symbols, i))) {
                    l.box = place;
                    break;
                }
            // A null box means nothing fitted in this pass; after both passes it leaves the label
            // out, and painting and overlayExtent skip it.
            if (!l.box.isNull())
                break;
        }
        if (!l.box.isNull())
            taken.push_back(l.box);
    }
    return labels;
}

// Null boxes are kept, one for each labelled symbol near the window, so a caller sees which labels
// found no room.
std::vector<QRect> MapWidget::labelBoxes() const
{
    std::vector<QRect> boxes;
    for (const PlacedLabel &l : placeLabels(fontMetrics()))
        boxes.push_back(l.box);
    return boxes;
}

// The window area the overlays cover now, padded by 2 pixels; paintEvent keeps it as
// overlayDrawn_, and refreshOverlays repaints it together with the next one.
QRect MapWidget::overlayExtent() const
{
    const QFontMetrics metrics = fontMetrics();
    const QRectF window(rect());
    QRect extent;
    for (const PlacedLabel &l : placeLabels(metrics))
        if (!l.box.isNull())
            extent |= l.box.adjusted(-2, -2, 2, 2);
    for (const auto &layer : overlays_) {
        for (const MapFeature &f : layer->features()) {
            if (f.kind == MapFeature::LINE) {
                // Cut to the window first: a line's far end may lie beyond
                // any pixel number.
                const QLineF line = view_.toPixels(f.a, f.b);
                // The box is grown by the line's width plus 2: a 2-pixel line is padded by 4 on
                // each side.
                const double w = std::max(1, f.width) + 2;
                const QRectF box = QRectF(line.p1(), line.p2()).normalized().adjusted(-w, -w, w, w) & window;
                if (!box.isEmpty())
                    extent |= box.toAlignedRect();
                continue;
            }
            const QPointF at = view_.toPixel(f.a.x(), f.a.y());
            if (!window.adjusted(-400, -400, 400, 400).contains(at))
                continue; // a symbol or text this far out draws nothing in the window
            if (f.kind == MapFeature::SYMBOL)
                extent |= QRect(at.toPoint() - QPoint(21, 21), QSize(42, 42)); // the symbol's sprite
            else
                extent |= footprint(f, at, labelWidth(f.label, metrics), metrics).adjusted(-2, -2, 2, 2);
        }
    }
    // Cut to the widget's own rectangle.
    return extent & rect();
}

void MapWidget::setCentre(double longitude, double latitude)
{
    // Every view change goes through viewMoved, which marks the base stale and emits viewChanged.
    view_.setCentre(longitude, latitude);
    viewMoved();
}

// toolUsed reports this distance between a tool's start and end points.
double MapWidget::mapDistance(double x1, double y1, double x2, double y2) { return geodesy::distance(x1, y1, x2, y2); }

void MapWidget::drawBase(QPainter &p) const
{
    p.fillRect(rect(), SEA);
    const QTransform toScreen = view_.transform();
    // The inverted transform maps the window back to degrees; visible holds the longitudes of the
    // copy about the centre, which may run past 180 or before -180.
    const QTransform toMap = toScreen.inverted();
    const QRectF visible = toMap.mapRect(QRectF(rect()));
    // Vectors are cut a few pixels beyond the window's edges.
    const QRectF margin = toMap.mapRect(QRectF(rect()).adjusted(-4, -4, 4, 4));
    const std::vector<double> shifts = worldShifts(visible);
    // A raster layer's picture is made once for every copy of the world
    // the view meets.
    for (const LoadedLayer &l : layers_) {
        if (!l.raster)
            continue;
        // needed gathers, over every copy, the part of the raster's bounds that the view shows,
        // shifted back into the raster's own longitudes; prepare gets it once, before any copy is
        // drawn.
        QRectF needed;
        for (const double shift : shifts)
            needed |= visible.translated(-shift, 0).intersected(l.raster->bounds());
        l.raster->prepare(toScreen, needed, size());
    }
    for (const double shift : shifts) {
        // Shifting by `shift` degrees before the view's transform draws the layer as the copy that
        // lies that far east.
        const QTransform copy = QTransform::fromTranslate(shift, 0) * toScreen;
        for (const LoadedLayer &l : layers_) {
            switch (l.layer.kind) {
            case GeosetLayer::RASTER:
            case GeosetLayer::SCENE:
            case GeosetLayer::GRID:
                l.raster->draw(p, copy, visible.translated(-shift, 0), width(), height());
                break;
            case GeosetLayer::VECTOR: {
                const QRectF cut = margin.translated(-shift, 0);
                const QColor fill = l.layer.fill.isValid() ? l.layer.fill : LAND;
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                // A fill with no alpha skips building the path of areas at all.
                if (fill.alpha() > 0) {
                    const QPainterPath areas = l.vectors.visiblePath(cut, copy, VectorData::AREAS);
                    p.setPen(Qt::NoPen);
                    p.setBrush(fill);
                    p.drawPath(areas);
                }
                p.setPen(QPen(l.layer.line.isValid() ? l.layer.line : COAST, 1.0));
                p.setBrush(Qt::NoBrush);
                // Area edges and lines are stroked with the same 1-pixel pen.
                p.drawPath(l.vectors.visiblePath(cut, copy, VectorData::EDGES));
                p.drawPath(l.vectors.visiblePath(cut, copy, VectorData::LINES));
                p.restore();
                break;
            }
            case GeosetLayer::PLACES:
                break; // named over the geography once the overlays are known
            }
        }
    }
}

// Places names greedily: a name's box, grown by NAME_GAP on every side, must meet no box placed
// before it. Filing boxes by cell means only the boxes in the cells the grown box touches are
// tested. names_ and nameCells_ are kept for drawNames and coveredNames.
void MapWidget::layOutNames(const QFontMetrics &metrics)
{
    names_.clear();
    // One more column and row than there are whole cells: a window 130 wide gets 3 columns,
    // covering pixels 0 to 191.
    const int columns = width() / CELL + 1, rows = height() / CELL + 1;
    nameCells_.assign(std::size_t(columns * rows), {});
    std::vector<std::vector<QRect>> taken(nameCells_.size());
    auto cellsOf = [&](const QRect &r, auto &&visit) {
        // Visits each cell the rectangle meets, clamped to the grid; a visit returning false ends
        // the walk and makes the result false, so the test for a clear place stops at the first
        // clash.
        for (int cy = std::max(0, r.top() / CELL); cy <= std::min(rows - 1, std::max(0, r.bottom()) / CELL); ++cy)
            for (int cx = std::max(0, r.left() / CELL); cx <= std::min(columns - 1, std::max(0, r.right()) / CELL);
                 ++cx)
                if (!visit(std::size_t(cy * columns + cx)))
                    return false;
        return true;
    };
    const QTransform toScreen = view_.transform();
    const QRectF visible = toScreen.inverted().mapRect(QRectF(rect()));
    const std::vector<double> shifts = worldShifts(visible);
    for (const LoadedLayer &l : layers_) {
        // Places come most populous first: the larger place wins the room.
        for (std::size_t i = 0; i < l.places.size(); ++i) {
            const Place &place = l.places[i];
            for (const double shift : shifts) {
                // Each copy of the world the view meets may show the place, so one place can be
                // named more than once.
                const QPointF at = place.at + QPointF(shift, 0);
                if (!visible.contains(at))
                    continue;
                const QPointF pixel = toScreen.map(at);
                // Measuring a name shapes its text: once per name, not per view.
                int &advance = l.nameWidths[i];
                if (advance < 0)
                    advance = metrics.horizontalAdvance(place.name);
                // The box reaches 3 pixels left of the dot and 3 above the text's top: with ascent
                // 12, height 16 and a 50-pixel name at (200, 100), it is 59 by 19 from (197, 85).
                const QRect box(pixel.toPoint() + QPoint(-3, -3 - metrics.ascent()),
                                QSize(advance + 9, metrics.height() + 3));
                const QRect room = box.adjusted(-NAME_GAP_X, -NAME_GAP_Y, NAME_GAP_X, NAME_GAP_Y);
                const bool clear = cellsOf(room, [&](std::size_t cell) {
                    return std::none_of(taken[cell].begin(), taken[cell].end(),
                                        [&](const QRect &r) { return r.intersects(room); });
                });
                if (!clear)
                    continue;
                // nameCells_ refers to names by their index in names_.
                const int index = int(names_.size());
                names_.push_back({box, pixel, &l, i});
                cellsOf(box, [&](std::size_t cell) {
                    // Only the bare box is filed: the gap is kept by testing the grown box of each
                    // later name.
                    taken[cell].push_back(box);
                    nameCells_[cell].push_back(index);
                    return true;
                });
            }
        }
    }
}

// A name is covered when the footprint of any symbol or text overlay, or any placed label's box,
// meets its box; lines never hide a name. It reads the cells that layOutNames filled, reckoned
// from width and height in the same way.
std::vector<bool> MapWidget::coveredNames(const QFontMetrics &metrics) const
{
    std::vector<bool> covered(names_.size(), false);
    if (names_.empty())
        return covered;
    const int columns = width() / CELL + 1, rows = height() / CELL + 1;
    auto cover = [&](const QRect &r) {
        if (!r.intersects(rect()))
            return;
        for (int cy = std::max(0, r.top() / CELL); cy <= std::min(rows - 1, r.bottom() / CELL); ++cy)
            for (int cx = std::max(0, r.left() / CELL); cx <= std::min(columns - 1, r.right() / CELL); ++cx)
                for (const int name : nameCells_[std::size_t(cy * columns + cx)])
                    if (names_[std::size_t(name)].box.intersects(r))
                        covered[std::size_t(name)] = true;
    };
    for (const auto &layer : overlays_)
        for (const MapFeature &f : layer->features())
            if (f.kind != MapFeature::LINE)
                cover(footprint(f, view_.toPixel(f.a.x(), f.a.y()),
                                f.kind == MapFeature::TEXT ? labelWidth(f.label, metrics) : 0, metrics));
    for (const PlacedLabel &l : placeLabels(metrics))
        if (!l.box.isNull())
            cover(l.box);
    return covered;
}

int MapWidget::labelWidth(const QString &label, const QFontMetrics &metrics) const
{
    // Waypoint labels are measured at every repaint: shaping each is dear.
    auto it = labelWidths_.find(label);
    if (it == labelWidths_.end()) {
        // Past 4096 widths the whole cache is dropped and filled again, which bounds it without
        // tracking use.
        if (labelWidths_.size() > 4096)
            labelWidths_.clear();
        it = labelWidths_.insert(label, metrics.horizontalAdvance(label));
    }
    return it.value();
}

void MapWidget::drawNames(QPainter &p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const int ascent = p.fontMetrics().ascent();
    for (std::size_t n = 0; n < names_.size(); ++n) {
        // covered_ lines up with names_ by index.
        if (covered_[n])
            continue;
        const PlacedName &name = names_[n];
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF0, 0xE0, 0xA0));
        p.drawEllipse(name.pixel, 2.5, 2.5);
        p.setPen(QColor(0xF0, 0xF0, 0xE0));
        QStaticText &text = name.layer->names[name.index];
        // Each QStaticText is filled on first drawing and kept with its layer, so the name's
        // layout is reused from one view to the next.
        if (text.text().isEmpty()) {
            text.setText(name.layer->places[name.index].name);
            text.setTextFormat(Qt::PlainText);
            text.setPerformanceHint(QStaticText::AggressiveCaching);
        }
        // The text's top-left is 5 pixels right of the dot and one ascent above a baseline 3
        // pixels above it, matching the box made in layOutNames.
        p.drawStaticText(name.pixel + QPointF(5, -3 - ascent), text);
    }
}

void MapWidget::viewMoved()
{
    // Whatever changes what lies under the overlays comes here: the base is marked stale, a
    // repaint is asked for, and viewChanged is emitted.
    baseValid_ = false;
    update();
    emit viewChanged();
}

void MapWidget::paintEvent(QPaintEvent *)
{
    // base_ is drawn again only when it is stale or the size has changed, and drawing it lays out
    // the names afresh, so the backdrop must follow.
    if (!baseValid_ || base_.size() != size()) {
        // The same picture is drawn over again: fresh memory for every
        // view would be paid for again page by page.
        if (base_.size() != size())
            base_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        QPainter b(&base_);
        b.setFont(font());
        drawBase(b);
        layOutNames(b.fontMetrics());
        baseValid_ = true;
        backdropValid_ = false;
    }
    // Names give way to the aircraft and the markers; the backdrop is drawn
    // again only when that changes which names show.
    std::vector<bool> covered = coveredNames(fontMetrics());
    if (!backdropValid_ || covered != covered_) {
        covered_ = std::move(covered);
        if (backdrop_.size() != size())
            backdrop_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        QPainter b(&backdrop_);
        // Source mode copies base_ exactly, alpha included, instead of blending it over what
        // backdrop_ held.
        b.setCompositionMode(QPainter::CompositionMode_Source);
        b.drawImage(0, 0, base_);
        b.setCompositionMode(QPainter::CompositionMode_SourceOver);
        b.setFont(font());
        drawNames(b);
        backdropValid_ = true;
    }
    QPainter p(this);
    p.drawImage(0, 0, backdrop_);
    const std::vector<PlacedLabel> labels = placeLabels(p.fontMetrics());
    for (const auto &layer : overlays_)
        drawOverlay(p, *layer, labels);
    // Kept so that refreshOverlays can repaint this as the overlays' old place.
    overlayDrawn_ = overlayExtent();
    // While dragging, the ruler and the line kinds show a dashed line from the press to the
    // pointer, and the rectangle kind and a zoom-in drag show a dashed box.
    if (dragging_ && (activeTool_ == TOOL_RULER || currentKind() == KIND_LINE || currentKind() == KIND_RECTANGLE ||
                      activeTool_ == TOOL_ZOOM_IN)) {
        p.setPen(QPen(QColor(255, 255, 0), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        if (activeTool_ == TOOL_RULER || currentKind() == KIND_LINE)
            p.drawLine(pressAt_, lastAt_);
        else
            p.drawRect(QRectF(pressAt_, lastAt_).normalized());
    } else if (rulerFrom_) {
        // Between the ruler's two clicks the line follows the pointer.
        p.setPen(QPen(QColor(255, 255, 0), 1, Qt::DashLine));
        p.drawLine(view_.toPixel(rulerFrom_->x(), rulerFrom_->y()), lastAt_);
    }
}

void MapWidget::drawOverlay(QPainter &p, const FeatureLayer &layer, const std::vector<PlacedLabel> &labels) const
{
    // Lines, then texts, then symbols, then labels, so symbols sit over lines and labels over
    // everything.
    p.setRenderHint(QPainter::Antialiasing);
    const std::vector<MapFeature> &features = layer.features();
    for (const MapFeature &f : features) {
        if (f.kind != MapFeature::LINE)
            continue;
        // Style 0 is solid and any other style dashed; the width is at least 1.
        QPen pen(f.colour, std::max(1, f.width), f.style == 0 ? Qt::SolidLine : Qt::DashLine);
        p.setPen(pen);
        p.drawLine(view_.toPixels(f.a, f.b));
    }
    for (const MapFeature &f : features) {
        if (f.kind != MapFeature::TEXT)
            continue;
        p.setPen(f.colour);
        p.drawText(view_.toPixel(f.a.x(), f.a.y()), f.label);
    }
    for (const MapFeature &f : features) {
        if (f.kind != MapFeature::SYMBOL)
            continue;
        const QPointF at = view_.toPixel(f.a.x(), f.a.y());
        // Symbols more than 40 pixels outside the window are passed over; their sprite reaches
        // only 20 pixels from its centre.
        if (!rect().adjusted(-40, -40, 40, 40).contains(at.toPoint()))
            continue;
        const QImage &sprite = symbolImage(f.symbol, f.rotation, f.colour);
        p.drawImage(at - QPointF(sprite.width() / 2, sprite.height() / 2), sprite);
    }
    // The layer's labels over its symbols, where they were given room.
    for (const PlacedLabel &l : labels) {
        // labels holds every layer's labels; a label belongs to this layer when its feature's
        // address lies within this layer's features.
        if (l.box.isNull() || features.empty() || l.feature < &features.front() || l.feature > &features.back())
            continue;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0xFF, 0xE1, 220));
        p.drawRect(l.box);
        p.setPen(l.feature->colour);
        p.drawText(l.box, Qt::AlignCenter, l.feature->label);
    }
}

const QImage &MapWidget::symbolImage(int symbol, int rotation, const QColor &colour) const
{
    // rotation % 360 makes 370 and 10 one key; a negative rotation keeps its sign, so -10 and 350
    // stay apart.
    const auto key = std::make_tuple(symbol, rotation % 360, colour.rgba());
    auto it = symbols_.find(key);
    if (it != symbols_.end())
        return it->second;
    if (symbols_.size() > 4096) // arrows turn with every leg: keep the cache bounded
        symbols_.clear();
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Drawn at the centre of the 40-pixel image, which drawOverlay centres on the symbol's point.
    drawMapSymbol(painter, symbol, QPointF(20, 20), rotation, colour);
    painter.end();
    // The reference lasts until the cache is next cleared, so a caller draws it at once rather
    // than keeping it.
    return symbols_.emplace(key, std::move(image)).first->second;
}

void MapWidget::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The view learns the new size before viewMoved, since the smallest scale and the centre's
    // limits depend on it.
    view_.setWindow(size());
    placeProgress();
    viewMoved();
}

void MapWidget::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::FontChange)
        return;
    // Place names are measured in the widget's font.
    for (LoadedLayer &l : layers_)
        std::fill(l.nameWidths.begin(), l.nameWidths.end(), -1);
    // Overlay label widths are measured in the same font, so they go too.
    labelWidths_.clear();
    viewMoved();
}

int MapWidget::currentKind() const
{
    // The kind a custom tool stands for, or -1 for a tool that is not in customTools_.
    const auto it = customTools_.find(activeTool_);
    return it == customTools_.end() ? -1 : it->second;
}

void MapWidget::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    // Only the left button starts a drag; the press and last positions begin equal.
    pressAt_ = lastAt_ = e->position();
}

void MapWidget::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF at = e->position();
    if (dragging_ && activeTool_ == TOOL_PAN) {
        // The centre moves by the pointer's step since the last move, the other way, so the map
        // follows the pointer.
        view_.shiftView(lastAt_.x() - at.x(), lastAt_.y() - at.y());
        viewMoved();
    }
    lastAt_ = at;
    if (dragging_ || rulerFrom_)
        update();
    const QPointF m = view_.toMap(at);
    emit mouseMoved(m.x(), m.y());
}

void MapWidget::mouseReleaseEvent(QMouseEvent *e)
{
    const QPointF at = e->position();
    const QPointF m = view_.toMap(at);
    if (e->button() == Qt::RightButton) {
        // The right button always goes back to panning.
        activeTool_ = TOOL_PAN;
        if (rulerFrom_) {
            rulerFrom_.reset();
            update();
        }
        emit mouseReleased(e->button(), m.x(), m.y());
        return;
    }
    // A left release ends the drag and hands both its ends to finishTool.
    if (e->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        finishTool(pressAt_, at);
        update();
    }
    emit mouseReleased(e->button(), m.x(), m.y());
}

void MapWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A double click ends a polyline. Its first click put the last point;
    // its second is no click of the polyline, or the point would come twice.
    if (currentKind() == KIND_POLYLINE && e->button() == Qt::LeftButton) {
        polyline_.clear();
        dragging_ = false;
        return;
    }
    QWidget::mouseDoubleClickEvent(e);
}

void MapWidget::finishTool(QPointF from, QPointF to)
{
    QPointF a = view_.toMap(from);
    const QPointF b = view_.toMap(to);
    // Less than 4 pixels of movement, counted as x plus y, makes a click: 2 right and 1 down is a
    // click, 3 and 1 is not.
    const bool click = (to - from).manhattanLength() < 4;
    switch (activeTool_) {
    case TOOL_PAN:
    case TOOL_ARROW:
        return;
    case TOOL_CENTRE:
        setCentre(b.x(), b.y());
        return;
    case TOOL_ZOOM_IN:
        if (click) {
            view_.zoomAbout(to, 2.0);
        } else {
            // Fit the dragged rectangle.
            const QRectF box = QRectF(from, to).normalized();
            // The smaller ratio makes the whole box fit: a 200 by 100 box in an 800 by 600 widget
            // zooms by 4, not 6.
            const double factor =
                std::min(width() / std::max(box.width(), 1.0), height() / std::max(box.height(), 1.0));
            const QPointF centre = view_.toMap(box.center());
            // Centre first, then scale, so setScale clamps the new centre for the new scale.
            view_.setCentre(centre.x(), centre.y());
            view_.setScale(view_.scale() * factor);
        }
        viewMoved();
        return;
    case TOOL_ZOOM_OUT:
        view_.zoomAbout(to, 0.5);
        viewMoved();
        return;
    default:
        break;
    }
    if (currentKind() == KIND_POLYLINE) {
        // Each click or drag end adds one point; a double click empties the list.
        polyline_.append(b);
        emit polylineChanged(activeTool_, polyline_);
        return;
    }
    if (activeTool_ == TOOL_RULER) {
        // A drag measures from its press; two clicks from the first click.
        if (click && !rulerFrom_) {
            rulerFrom_ = b;
            return;
        }
        if (click)
            a = *rulerFrom_;
        rulerFrom_.reset();
    }
    // Points and text start at the release; the ruler, lines and rectangles start at the press, or
    // at the ruler's first click.
    const QPointF start = (currentKind() == KIND_POINT || activeTool_ == TOOL_TEXT) ? b : a;
    // A measure is kept as a dashed yellow line in the insertion layer, and only when it has
    // length.
    if (insertion_ && activeTool_ == TOOL_RULER && a != b) {
        MapFeature line;
        line.kind = MapFeature::LINE;
        line.colour = QColor(255, 255, 0);
        line.width = 2;
        line.style = 1;
        line.a = a;
        line.b = b;
        insertion_->insert(line);
        refreshOverlays();
    } else if (insertion_ && activeTool_ == TOOL_TEXT) {
        const QString text = askText ? askText() : QString();
        if (!text.isEmpty()) {
            MapFeature label;
            label.kind = MapFeature::TEXT;
            label.colour = QColor(255, 255, 255);
            // Texts are cut to 127 characters.
            label.label = text.left(127);
            label.a = b;
            insertion_->insert(label);
            refreshOverlays();
        }
    }
    // Every tool that reaches here reports its start, end and distance, even when nothing was
    // inserted.
    emit toolUsed(activeTool_, start.x(), start.y(), b.x(), b.y(), mapDistance(start.x(), start.y(), b.x(), b.y()));
}

void MapWidget::wheelEvent(QWheelEvent *e)
{
    // A usual wheel notch is 120 in angleDelta; each notch zooms by 1.25 about the pointer, so two
    // zoom by 1.5625 and one back by 0.8.
    const double steps = e->angleDelta().y() / 120.0;
    // Movement only sideways has y 0 and is ignored.
    if (steps == 0)
        return;
    view_.zoomAbout(e->position(), std::pow(1.25, steps));
    viewMoved();
}
