#pragma once
// A grid layer of a geoset (an elevation model, say), drawn through the map
// engine: the grid engine beside the program (installed: in ../lib/corvane)
// opens the file with whichever grid handler knows it, and the handler
// colours its lines.

#include "RasterLayer.h"

struct GridRecord;

class GridLayer : public RasterLayer {
public:
    ~GridLayer() override;

    // False with `error` when the engine is missing, no handler knows the
    // file, or the grid is not in longitude and latitude.
    bool open(const QString &file, QString &error) override;

    // Where the program looks for the engine: beside itself, else in
    // ../lib/corvane.
    static QString engineFolder();

private:
    GridRecord *grid_ = nullptr;
};
