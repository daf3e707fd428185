#pragma once
// Reading a geoset and the files its layers name. A large map takes seconds
// to read, so the map window reads it on a thread of its own (GeosetLoader)
// and stays live meanwhile; the reading itself (readLayer) is the same on
// either thread.

#include "Geoset.h"
#include "RasterLayer.h"
#include "VectorData.h"

#include <QPointF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A place of a places layer: "name,longitude,latitude[,population]".
struct MapPlace {
    QString name;
    QPointF at;
    std::int64_t population = 0; // 0 when the file does not say
};

// Reads a places file, the most populous first (in file order where the
// population is the same or not given).
bool readPlacesFile(const QString &path, std::vector<MapPlace> &places, QString &error,
                    const ReadProgress &progress = {});

// One layer of a geoset, read and ready to draw.
struct LayerData {
    GeosetLayer layer;
    VectorData vectors;
    std::vector<MapPlace> places;
    std::unique_ptr<RasterLayer> raster; // drawn by the map engine
};

// Reads the file of `layer` into `out`; false with `error` when it cannot.
// `progress` hears of every piece of the file read (its bytes) and stops the
// reading by returning false.
bool readLayer(const GeosetLayer &layer, LayerData &out, QString &error, const ReadProgress &progress = {});

// What reading a layer costs, in bytes, for telling the progress: the files
// read whole count their size; a raster handler reads only its file's head
// when it opens it.
std::int64_t layerWeight(const GeosetLayer &layer);

// Reads a geoset and its layers, one after the other, on a thread of its
// own. Whatever is new (the geoset, a layer read, the progress, the end) is
// taken with take(); `changed` is called on the loading thread whenever
// there is something to take. Destroying the loader stops the reading at the
// next piece of a file and waits for the thread.
class GeosetLoader {
public:
    struct Update {
        std::optional<Geoset> geoset;  // once, first, when the geoset file is read
        std::vector<LayerData> layers; // read since the last take, in the geoset's order
        int percent = 0;
        bool finished = false;
        bool ok = false; // when finished: every layer was read
        QString error;   // when finished and not ok
    };

    GeosetLoader(const QString &path, std::function<void()> changed);
    ~GeosetLoader();
    GeosetLoader(const GeosetLoader &) = delete;
    GeosetLoader &operator=(const GeosetLoader &) = delete;

    Update take();

private:
    void run(const QString &path);
    void publish(const std::function<void(Update &)> &change);

    std::function<void()> changed_;
    std::atomic<bool> stop_ {false};
    std::mutex mutex_;
    Update pending_; // guarded by mutex_
    std::thread thread_;
};
