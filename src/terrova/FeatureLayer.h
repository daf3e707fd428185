#pragma once
// An overlay layer: point features (a symbol character with colour,
// rotation and label) and two-point line features, each with an integer id
// and a text key. Ids count up from 1 and are never reused, so a stale id
// can never delete a newer feature.

#include <QColor>
#include <QPointF>
#include <QString>

#include <vector>

struct MapFeature {
    enum Kind { SYMBOL, LINE, TEXT };
    Kind kind = SYMBOL;
    int id = -1;
    QString key;
    // Symbol: the character of the station's symbol set, at `a`.
    int symbol = 0;
    int rotation = 0; // whole degrees, clockwise
    QString label;    // also the text of a text feature, at `a`
    // Line: from `a` to `b`, with a width and a style (0 solid, else dashed).
    QPointF a, b; // (longitude, latitude)
    int width = 1;
    int style = 0;
    QColor colour;
};

class FeatureLayer {
public:
    explicit FeatureLayer(QString name = {}) : name_(std::move(name)) {}
    const QString &name() const { return name_; }

    // Adds the feature; returns it with its id and key.
    const MapFeature &insert(MapFeature feature);
    // Deletes by id, or by key; false when there is no such feature.
    bool remove(int id);
    bool remove(const QString &key);
    void clear();

    const MapFeature *find(int id) const;
    // The features as they are now: a copy, safe to keep while the layer changes.
    std::vector<MapFeature> snapshot() const { return features_; }
    // The features themselves, to look at now.
    const std::vector<MapFeature> &features() const { return features_; }
    int count() const { return static_cast<int>(features_.size()); }

    // Changes between begin and end are announced once, at the end.
    void beginBatch() { ++batch_; }
    bool endBatch();
    // True when a change is waiting to be shown.
    bool takeChanged();

private:
    void changed();

    QString name_;
    std::vector<MapFeature> features_;
    int nextId_ = 1;
    int batch_ = 0;
    bool changed_ = false;
};
