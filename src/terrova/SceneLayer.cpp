/*
 * Describes the scene handler to the shared handler layer: its module file, its kind's name, the
 * messages for its numbered failures and its placement readers. SceneLayer only passes that
 * description and any given edges on to HandlerLayer.
 */
#include "SceneLayer.h"

#include "Placement.h"

namespace {

const RasterHandlerKind::Reason REASONS[] = {
    {1, "the scene handler could not open it"},
    {2, "it is shorter than its header says"},
    {3, "it could not be read"},
    {4, "out of memory"},
    {5, "its header, palette or stretch file is not one the scene handler reads"},
    {8, "the scene handler refused the memory it was given"},
};
const RasterHandlerKind::Placement PLACEMENTS[] = {readWorldFile, readHeaderPlacement};
const RasterHandlerKind SCENES {"tindrel.rhd", "scene", REASONS, PLACEMENTS};

} // namespace

SceneLayer::SceneLayer(std::optional<QRectF> edges) : HandlerLayer(SCENES, edges) {}
