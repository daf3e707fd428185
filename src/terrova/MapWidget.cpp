#include "MapWidget.h"

#include "GridLayer.h"

#include "Geodesy.h"

#include <QFile>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

const QColor SEA(0x1E, 0x3A, 0x5A);
const QColor LAND(0x5E, 0x6B, 0x4A);
const QColor COAST(0xB8, 0xC4, 0x9A);

// Places: one "name,longitude,latitude" a line.
bool readPlaces(const QString &path, std::vector<std::pair<QString, QPointF>> &places, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    QTextStream in(&file);
    int number = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine(1024).trimmed();
        ++number;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(',');
        bool okX = false, okY = false;
        const double x = parts.value(1).toDouble(&okX), y = parts.value(2).toDouble(&okY);
        if (parts.size() != 3 || !okX || !okY || std::abs(x) > 180 || std::abs(y) > 90) {
            error = QStringLiteral("%1 line %2: expected name,longitude,latitude").arg(path).arg(number);
            return false;
        }
        places.emplace_back(parts[0].trimmed(), QPointF(x, y));
    }
    return true;
}

} // namespace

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
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    view_.setWindow(size());
    askText = [this] { return QInputDialog::getText(this, QStringLiteral("Text"), QStringLiteral("Text:")); };
}

bool MapWidget::openGeoset(const QString &path, QString &error)
{
    Geoset geoset;
    if (!readGeoset(path, geoset, error))
        return false;
    std::vector<LoadedLayer> layers;
    for (const GeosetLayer &layer : geoset.layers) {
        LoadedLayer loaded;
        loaded.layer = layer;
        switch (layer.kind) {
        case GeosetLayer::VECTOR:
            if (!readVectorData(layer.file, loaded.vectors, error))
                return false;
            break;
        case GeosetLayer::PLACES:
            if (!readPlaces(layer.file, loaded.places, error))
                return false;
            loaded.names.resize(loaded.places.size());
            loaded.nameWidths.assign(loaded.places.size(), -1);
            break;
        case GeosetLayer::RASTER:
            // Raster layers are drawn by the map engine's raster handlers,
            // loaded by their exported functions; the layer waits for them.
            break;
        case GeosetLayer::GRID:
            loaded.raster = std::make_unique<GridLayer>();
            if (!loaded.raster->open(layer.file, error))
                return false;
            break;
        }
        layers.push_back(std::move(loaded));
    }
    geoset_ = std::move(geoset);
    layers_ = std::move(layers);
    overlays_.clear();
    view_.setCentre(geoset_.centreLongitude, geoset_.centreLatitude);
    view_.setScale(geoset_.scale);
    viewMoved();
    return true;
}

FeatureLayer *MapWidget::addOverlayLayer(const QString &name)
{
    overlays_.push_back(std::make_unique<FeatureLayer>(name));
    return overlays_.back().get();
}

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
    for (auto &layer : overlays_)
        changed |= layer->takeChanged();
    if (changed)
        update();
}

void MapWidget::setCentre(double longitude, double latitude)
{
    view_.setCentre(longitude, latitude);
    viewMoved();
}

double MapWidget::mapDistance(double x1, double y1, double x2, double y2)
{
    return geodesy::distance(x1, y1, x2, y2);
}

void MapWidget::drawBase(QPainter &p) const
{
    p.fillRect(rect(), SEA);
    const double sx = view_.toPixel(1, 0).x() - view_.toPixel(0, 0).x();
    const double sy = view_.toPixel(0, 1).y() - view_.toPixel(0, 0).y();
    const QPointF origin = view_.toPixel(0, 0);
    const QTransform toScreen(sx, 0, 0, sy, origin.x(), origin.y());
    const QRectF visible = toScreen.inverted().mapRect(QRectF(rect()));
    for (const LoadedLayer &l : layers_) {
        switch (l.layer.kind) {
        case GeosetLayer::RASTER:
        case GeosetLayer::GRID:
            if (l.raster) // an image waits for its raster handler
                l.raster->draw(p, toScreen, visible, width(), height());
            break;
        case GeosetLayer::VECTOR: {
            // Only what the view shows, cut a few pixels beyond its edges.
            const QRectF margin = toScreen.inverted().mapRect(QRectF(rect()).adjusted(-4, -4, 4, 4));
            const QPainterPath areas = l.vectors.visiblePath(margin, toScreen, true);
            const QPainterPath lines = l.vectors.visiblePath(margin, toScreen, false);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(l.layer.line.isValid() ? l.layer.line : COAST, 1.0));
            p.setBrush(l.layer.fill.isValid() ? QBrush(l.layer.fill) : QBrush(LAND));
            if (!areas.isEmpty())
                p.drawPath(areas);
            p.setBrush(Qt::NoBrush);
            if (!lines.isEmpty())
                p.drawPath(lines);
            p.restore();
            break;
        }
        case GeosetLayer::PLACES: {
            // A place is named only where its dot and name clear every name
            // already drawn, so zooming in shows more of them.
            p.setRenderHint(QPainter::Antialiasing);
            const QFontMetrics metrics = p.fontMetrics();
            constexpr int CELL = 64;
            const int columns = width() / CELL + 1;
            std::vector<std::vector<QRect>> taken(std::size_t(columns * (height() / CELL + 1)));
            auto cellsOf = [&](const QRect &r, auto &&visit) {
                for (int cy = std::max(0, r.top() / CELL); cy <= std::min(height(), r.bottom()) / CELL; ++cy)
                    for (int cx = std::max(0, r.left() / CELL); cx <= std::min(width(), r.right()) / CELL; ++cx)
                        if (!visit(taken[std::size_t(cy * columns + cx)]))
                            return false;
                return true;
            };
            for (std::size_t i = 0; i < l.places.size(); ++i) {
                const auto &[name, at] = l.places[i];
                if (!visible.contains(at))
                    continue;
                const QPointF pixel = toScreen.map(at);
                // Measuring a name shapes its text: once per name, not per repaint.
                int &advance = l.nameWidths[i];
                if (advance < 0)
                    advance = metrics.horizontalAdvance(name);
                const QRect box = QRect(pixel.toPoint() + QPoint(-3, -3 - metrics.ascent()),
                                        QSize(advance + 9, metrics.height() + 3));
                const bool clear = cellsOf(box, [&](const std::vector<QRect> &cell) {
                    return std::none_of(cell.begin(), cell.end(), [&](const QRect &r) { return r.intersects(box); });
                });
                if (!clear)
                    continue;
                cellsOf(box, [&](std::vector<QRect> &cell) {
                    cell.push_back(box);
                    return true;
                });
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xF0, 0xE0, 0xA0));
                p.drawEllipse(pixel, 2.5, 2.5);
                p.setPen(QColor(0xF0, 0xF0, 0xE0));
                QStaticText &text = l.names[i];
                if (text.text().isEmpty()) {
                    text.setText(name);
                    text.setTextFormat(Qt::PlainText);
                    text.setPerformanceHint(QStaticText::AggressiveCaching);
                }
                p.drawStaticText(pixel + QPointF(5, -3 - metrics.ascent()), text);
            }
            break;
        }
        }
    }
}

void MapWidget::viewMoved()
{
    baseValid_ = false;
    update();
    emit viewChanged();
}

void MapWidget::paintEvent(QPaintEvent *)
{
    if (!baseValid_ || base_.size() != size()) {
        // The same picture is drawn over again: fresh memory for every
        // view would be paid for again page by page.
        if (base_.size() != size())
            base_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        QPainter b(&base_);
        b.setFont(font());
        drawBase(b);
        baseValid_ = true;
    }
    QPainter p(this);
    p.drawImage(0, 0, base_);
    for (const auto &layer : overlays_)
        drawOverlay(p, *layer);
    if (dragging_ && (activeTool_ == TOOL_RULER || currentKind() == KIND_LINE || currentKind() == KIND_RECTANGLE ||
                      activeTool_ == TOOL_ZOOM_IN)) {
        p.setPen(QPen(QColor(255, 255, 0), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        if (activeTool_ == TOOL_RULER || currentKind() == KIND_LINE)
            p.drawLine(pressAt_, lastAt_);
        else
            p.drawRect(QRectF(pressAt_, lastAt_).normalized());
    }
}

void MapWidget::drawOverlay(QPainter &p, const FeatureLayer &layer) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const std::vector<MapFeature> features = layer.snapshot();
    for (const MapFeature &f : features) {
        if (f.kind != MapFeature::LINE)
            continue;
        QPen pen(f.colour, std::max(1, f.width), f.style == 0 ? Qt::SolidLine : Qt::DashLine);
        p.setPen(pen);
        p.drawLine(view_.toPixel(f.a.x(), f.a.y()), view_.toPixel(f.b.x(), f.b.y()));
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
        if (!rect().adjusted(-40, -40, 40, 40).contains(at.toPoint()))
            continue;
        const QImage &sprite = symbolImage(f.symbol, f.rotation, f.colour);
        p.drawImage(at - QPointF(sprite.width() / 2, sprite.height() / 2), sprite);
        if (!f.label.isEmpty()) {
            const QRectF box = QRectF(at + QPointF(11, -8), QSizeF(p.fontMetrics().horizontalAdvance(f.label) + 6, 16));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xFF, 0xFF, 0xE1, 220));
            p.drawRect(box);
            p.setPen(f.colour);
            p.drawText(box, Qt::AlignCenter, f.label);
        }
    }
}

const QImage &MapWidget::symbolImage(int symbol, int rotation, const QColor &colour) const
{
    const auto key = std::make_tuple(symbol, rotation % 360, colour.rgba());
    auto it = symbols_.find(key);
    if (it != symbols_.end())
        return it->second;
    if (symbols_.size() > 4096) // arrows turn with every leg: keep the cache bounded
        symbols_.clear();
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawMapSymbol(painter, symbol, QPointF(20, 20), rotation, colour);
    painter.end();
    return symbols_.emplace(key, std::move(image)).first->second;
}

void MapWidget::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    view_.setWindow(size());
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
    viewMoved();
}

int MapWidget::currentKind() const
{
    const auto it = customTools_.find(activeTool_);
    return it == customTools_.end() ? -1 : it->second;
}

void MapWidget::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    pressAt_ = lastAt_ = e->position();
}

void MapWidget::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF at = e->position();
    if (dragging_ && activeTool_ == TOOL_PAN) {
        view_.shiftView(lastAt_.x() - at.x(), lastAt_.y() - at.y());
        viewMoved();
    }
    lastAt_ = at;
    if (dragging_)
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
        emit mouseReleased(e->button(), m.x(), m.y());
        return;
    }
    if (e->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        finishTool(pressAt_, at);
        update();
    }
    emit mouseReleased(e->button(), m.x(), m.y());
}

void MapWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A double click ends a polyline.
    if (currentKind() == KIND_POLYLINE)
        polylineCount_ = 0;
    QWidget::mouseDoubleClickEvent(e);
}

void MapWidget::finishTool(QPointF from, QPointF to)
{
    const QPointF a = view_.toMap(from), b = view_.toMap(to);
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
            const double factor = std::min(width() / std::max(box.width(), 1.0), height() / std::max(box.height(), 1.0));
            const QPointF centre = view_.toMap(box.center());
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
        emit polylinePoint(activeTool_, b.x(), b.y(), ++polylineCount_);
        return;
    }
    const QPointF start = (currentKind() == KIND_POINT || activeTool_ == TOOL_TEXT) ? b : a;
    if (insertion_ && activeTool_ == TOOL_RULER && !click) {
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
            label.label = text.left(127);
            label.a = b;
            insertion_->insert(label);
            refreshOverlays();
        }
    }
    emit toolUsed(activeTool_, start.x(), start.y(), b.x(), b.y(), mapDistance(start.x(), start.y(), b.x(), b.y()));
}

void MapWidget::wheelEvent(QWheelEvent *e)
{
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    view_.zoomAbout(e->position(), std::pow(1.25, steps));
    viewMoved();
}
