#pragma once
// A satellite scene layer (a raw band-interleaved image with its header,
// x.bil and x.hdr) drawn through the map engine's scene handler,
// tindrel.rhd beside the program. Without edges on its geoset line it is
// placed by a world file beside it or else by its header's ULXMAP, ULYMAP,
// XDIM and YDIM.

#include "HandlerLayer.h"

class SceneLayer : public HandlerLayer {
public:
    explicit SceneLayer(std::optional<QRectF> edges = {});
};
