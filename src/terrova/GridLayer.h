#pragma once
// A grid layer of a geoset (an elevation model, say), drawn through the map
// engine: the grid engine beside the program opens the file with whichever
// grid handler knows it, and the handler colours its lines.

#include "RasterLayer.h"

struct GridRecord;

class GridLayer : public RasterLayer {
public:
    ~GridLayer() override;

    // False with `error` when the engine is missing, no handler knows the
    // file, or the grid is not in longitude and latitude.
    bool open(const QString &file, QString &error) override;

private:
    GridRecord *grid_ = nullptr;
};
