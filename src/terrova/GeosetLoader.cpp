/*
 * Turns a geoset and its layer files into ready-to-draw LayerData, either directly through
 * readLayer or on a thread owned by GeosetLoader. That thread reads the geoset and publishes it,
 * then reads the layers in order. Each layer and each whole-percent step goes into a mutex-guarded
 * pending Update, and `changed` fires after every publish so the owner can drain the Update with
 * take(). Progress is counted in layerWeight units, and stop_ ends the reading between file pieces
 * or between layers.
 */
#include "GeosetLoader.h"

#include "GridLayer.h"
#include "ImageLayer.h"
#include "MapFile.h"
#include "SceneLayer.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

// The map engine's modules are bound on first use, and a handler may set
// itself up when it first opens a file: one raster is opened at a time,
// whichever thread reads its map.
std::mutex &engineOpening()
{
    static std::mutex opening;
    return opening;
}

// A raster handler reads no more than the head of its file when it opens it.
constexpr std::int64_t RASTER_WEIGHT = 64 * 1024;

} // namespace

bool readPlacesFile(const QString &path, std::vector<MapPlace> &places, QString &error, const ReadProgress &progress)
{
    QByteArray text;
    if (!readMapFile(path, mapfiles::PLACES, text, error, progress))
        return false;
    QTextStream in(&text);
    std::vector<MapPlace> read;
    int number = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine(1024).trimmed();
        ++number;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(',');
        bool okX = false, okY = false, okPopulation = true;
        const double x = parts.value(1).toDouble(&okX), y = parts.value(2).toDouble(&okY);
        // A missing fourth field leaves population 0 and okPopulation true. Names cannot hold
        // commas, since only 3 or 4 fields are accepted. Example: "Lima,-77.03,-12.05,9000000".
        const qlonglong population = parts.size() == 4 ? parts[3].trimmed().toLongLong(&okPopulation) : 0;
        if ((parts.size() != 3 && parts.size() != 4) || !okX || !okY || !okPopulation || population < 0 ||
            std::abs(x) > 180 || std::abs(y) > 90) {
            error = QStringLiteral("%1 line %2: expected name,longitude,latitude[,population]").arg(path).arg(number);
            return false;
        }
        read.push_back({parts[0].trimmed(), QPointF(x, y), population});
    }
    // The stable sort puts the most populous first and keeps file order among equal populations,
    // so places with no population stay in file order at the end.
    std::stable_sort(read.begin(), read.end(),
                     [](const MapPlace &a, const MapPlace &b) { return a.population > b.population; });
    places = std::move(read);
    return true;
}

bool readLayer(const GeosetLayer &layer, LayerData &out, QString &error, const ReadProgress &progress)
{
    out.layer = layer;
    switch (layer.kind) {
    case GeosetLayer::VECTOR:
        return readVectorData(layer.file, out.vectors, error, progress);
    case GeosetLayer::PLACES:
        return readPlacesFile(layer.file, out.places, error, progress);
    case GeosetLayer::RASTER:
    case GeosetLayer::SCENE: {
        // The handler opens the file by name: refuse what would hang it.
        const bool scene = layer.kind == GeosetLayer::SCENE;
        if (!checkMapFile(layer.file, scene ? mapfiles::SCENE : mapfiles::RASTER, error))
            return false;
        const std::optional<QRectF> edges = layer.hasBounds ? std::optional(layer.bounds) : std::nullopt;
        if (scene)
            out.raster = std::make_unique<SceneLayer>(edges);
        else
            out.raster = std::make_unique<ImageLayer>(edges);
        // Only the open runs under the shared lock. The raster open is not given `progress`, so a
        // stop waits until it returns.
        const std::lock_guard<std::mutex> one(engineOpening());
        return out.raster->open(layer.file, error);
    }
    case GeosetLayer::GRID: {
        // The engine opens the grid by name: refuse what would hang it.
        if (!checkMapFile(layer.file, mapfiles::GRID, error))
            return false;
        out.raster = std::make_unique<GridLayer>();
        const std::lock_guard<std::mutex> one(engineOpening());
        return out.raster->open(layer.file, error);
    }
    }
    return false;
}

std::int64_t layerWeight(const GeosetLayer &layer)
{
    if (layer.kind == GeosetLayer::VECTOR || layer.kind == GeosetLayer::PLACES)
        return std::max<std::int64_t>(1, QFileInfo(layer.file).size());
    return RASTER_WEIGHT;
}

// The thread starts in the initializer list and calls run at once; this relies on thread_ being
// declared after changed_, stop_, mutex_ and pending_, so those exist before it runs.
GeosetLoader::GeosetLoader(const QString &path, std::function<void()> changed)
    : changed_(std::move(changed)), thread_([this, path] { run(path); })
{}

GeosetLoader::~GeosetLoader()
{
    // The progress callback and the layer loop both read this flag; join then waits for run to
    // return.
    stop_ = true;
    thread_.join();
}

GeosetLoader::Update GeosetLoader::take()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    Update out;
    out.geoset = std::move(pending_.geoset);
    // A moved-from optional stays engaged, so it is reset so that the geoset is delivered only
    // once. Layers are cleared in the same way, while percent, finished, ok and error are copied
    // and stay for later takes.
    pending_.geoset.reset();
    out.layers = std::move(pending_.layers);
    pending_.layers.clear();
    out.percent = pending_.percent;
    out.finished = pending_.finished;
    out.ok = pending_.ok;
    out.error = pending_.error;
    return out;
}

void GeosetLoader::publish(const std::function<void(Update &)> &change)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        change(pending_);
    }
    // `changed` runs outside the lock, so it may call take() without deadlocking on the same
    // mutex.
    changed_();
}

void GeosetLoader::run(const QString &path)
{
    auto finish = [this](bool ok, const QString &error) {
        publish([&](Update &u) {
            u.finished = true;
            u.ok = ok;
            u.error = error;
            if (ok)
                u.percent = 100;
        });
    };
    Geoset geoset;
    QString error;
    if (!readGeoset(path, geoset, error))
        return finish(false, error);
    std::int64_t total = 0;
    for (const GeosetLayer &layer : geoset.layers)
        total += layerWeight(layer);
    // Kept at least 1 so a geoset with no layers does not divide by zero.
    total = std::max<std::int64_t>(1, total);
    publish([&](Update &u) { u.geoset = geoset; });

    std::int64_t done = 0;
    int told = 0;
    auto tell = [&] {
        // Only whole percents are told: the interface thread is not flooded.
        const int percent = int(std::min<std::int64_t>(99, done * 100 / total));
        if (percent != told) {
            told = percent;
            publish([&](Update &u) { u.percent = percent; });
        }
    };
    const ReadProgress progress = [&](std::int64_t bytes) {
        if (stop_)
            return false;
        done += bytes;
        tell();
        return true;
    };
    for (const GeosetLayer &layer : geoset.layers) {
        const std::int64_t before = done;
        LayerData data;
        if (!readLayer(layer, data, error, progress))
            return finish(false, error);
        if (stop_)
            return finish(false, QStringLiteral("reading stopped"));
        // Setting done to before plus the weight keeps progress on its planned scale whatever the
        // reader reported, and it counts raster layers, whose open reports no bytes.
        done = before + layerWeight(layer);
        publish([&](Update &u) { u.layers.push_back(std::move(data)); });
        tell();
    }
    finish(true, QString());
}
