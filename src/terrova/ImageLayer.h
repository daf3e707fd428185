#pragma once
// An image layer (BMP, TIFF, GIF, TGA, JPEG or PCX) drawn through the map
// engine's image handler, rostevin.rhv beside the program. Without edges on
// its geoset line it is placed by its GeoTIFF tags or else by a world file
// beside it.

#include "HandlerLayer.h"

class ImageLayer : public HandlerLayer {
public:
    explicit ImageLayer(std::optional<QRectF> edges = {});
};
