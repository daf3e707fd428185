/*
 * Keeps the features in insertion order and marks the layer changed on every real edit; a batch
 * counter holds the mark back, so that takeChanged reports a run of edits once, after the last
 * endBatch.
 */
#include "FeatureLayer.h"

#include <algorithm>

const MapFeature &FeatureLayer::insert(MapFeature feature)
{
    // Ids come from a counter, so with an empty key the third insert gets id 3 and key "F3".
    feature.id = nextId_++;
    if (feature.key.isEmpty())
        feature.key = QStringLiteral("F%1").arg(feature.id);
    features_.push_back(std::move(feature));
    changed();
    // The reference lasts only until the layer's vector next changes.
    return features_.back();
}

bool FeatureLayer::remove(int id)
{
    const auto it = std::find_if(features_.begin(), features_.end(), [id](const MapFeature &f) { return f.id == id; });
    if (it == features_.end())
        return false;
    features_.erase(it);
    changed();
    return true;
}

bool FeatureLayer::remove(const QString &key)
{
    // Keys are not checked for uniqueness when inserted, so only the first feature with this key
    // is removed.
    const auto it =
        std::find_if(features_.begin(), features_.end(), [&key](const MapFeature &f) { return f.key == key; });
    if (it == features_.end())
        return false;
    features_.erase(it);
    changed();
    return true;
}

void FeatureLayer::clear()
{
    if (features_.empty())
        return;
    features_.clear();
    changed();
}

const MapFeature *FeatureLayer::find(int id) const
{
    for (const MapFeature &f : features_)
        if (f.id == id)
            return &f;
    return nullptr;
}

void FeatureLayer::changed() { changed_ = true; }

bool FeatureLayer::endBatch()
{
    if (batch_ > 0)
        --batch_;
    return batch_ == 0;
}

bool FeatureLayer::takeChanged()
{
    if (batch_ > 0 || !changed_)
        return false;
    changed_ = false;
    return true;
}
