#pragma once
// A layer drawn through one of the map engine's raster handlers: a plug-in
// beside the program, loaded by path and bound by its exported names. The
// handler reads the file into the layer's RasterRecord and hands out its
// lines; the layer lies where its geoset line's edges say or, without them,
// where the file itself says (each subclass knows how its files say it).

#include "GridRecords.h"
#include "RasterLayer.h"

#include <QSize>

#include <optional>
#include <span>

// A raster handler: its module beside the program, what it reads (in the
// operator's words), what its status codes mean, and the ways its files
// may say where they lie, tried in turn.
struct RasterHandlerKind {
    struct Reason {
        int status;
        const char *text;
    };
    // True with no edges when the file does not say; false with `error`
    // when it says something that cannot place it.
    using Placement = bool (*)(const QString &file, QSize size, std::optional<QRectF> &edges, QString &error);
    const char *module;
    const char *reads;
    std::span<const Reason> reasons;
    std::span<const Placement> placements;
};

class HandlerLayer : public RasterLayer {
public:
    // The memory a handler may hold for one raster's cache, in bytes.
    static constexpr std::int32_t ALLOWANCE = 16 * 1024 * 1024;

    ~HandlerLayer() override;
    // False with `error` naming the file when the handler is missing, does
    // not read the file or cannot open it, or nothing places it.
    bool open(const QString &file, QString &error) override;

protected:
    // `edges`: west, north to east, south, as the geoset line gives them.
    HandlerLayer(const RasterHandlerKind &kind, std::optional<QRectF> edges);

private:
    void close();

    const RasterHandlerKind &kind_;
    std::optional<QRectF> edges_;
    RasterRecord record_ {};
    RH_CloseFn close_ = nullptr;
};
