// Opens a grid through the map component as the station does, from
// wherever this program is put: prints the folder it takes the grid engine
// from and the grid's bounds (west south east north).
#include "terrova/GridLayer.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: grid_probe GRID\n");
        return 2;
    }
    std::printf("%s\n", GridLayer::engineFolder().toLocal8Bit().constData());
    GridLayer layer;
    QString error;
    if (!layer.open(QString::fromLocal8Bit(argv[1]), error)) {
        std::printf("%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    const QRectF b = layer.bounds();
    std::printf("%g %g %g %g\n", b.left(), b.top(), b.right(), b.bottom());
    return 0;
}
