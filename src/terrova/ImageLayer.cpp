/*
 * Binds the image handler module to the shared handler-layer logic, with its status texts and with
 * placement by GeoTIFF tags tried before a world file.
 */
#include "ImageLayer.h"

#include "GeoTiff.h"
#include "Placement.h"

namespace {

const RasterHandlerKind::Reason REASONS[] = {
    {1, "the image handler could not open it"},
    {4, "out of memory"},
    {5, "the image is of a kind the image handler cannot show"},
    {9, "no image library reads it"},
};
// The file's own tags first, as GDAL reads them.
const RasterHandlerKind::Placement PLACEMENTS[] = {readGeoTiffPlacement, readWorldFile};
// IMAGES lives for the whole program, which matters because HandlerLayer keeps only a reference to
// it.
const RasterHandlerKind IMAGES {"rostevin.rhv", "image", REASONS, PLACEMENTS};

} // namespace

ImageLayer::ImageLayer(std::optional<QRectF> edges) : HandlerLayer(IMAGES, edges) {}
