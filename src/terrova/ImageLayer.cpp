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
const RasterHandlerKind IMAGES {"rostevin.rhv", "image", REASONS};

} // namespace

ImageLayer::ImageLayer(std::optional<QRectF> edges) : HandlerLayer(IMAGES, edges) {}

bool ImageLayer::place(const QString &file, QSize size, std::optional<QRectF> &edges, QString &error)
{
    // The file's own tags first, as GDAL reads them.
    if (!readGeoTiffPlacement(file, size, edges, error))
        return false;
    return edges || readWorldFile(file, size, edges, error);
}
