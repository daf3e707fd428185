#pragma once
// The map reads its geoset off the interface thread: waits, running the
// event loop, until it has told the end of the reading.

#include "terrova/MapWidget.h"

#include <QEventLoop>
#include <QTimer>

// False when the map is still reading after `ms`.
inline bool waitForMap(MapWidget *map, int ms = 60000)
{
    if (!map)
        return false;
    if (!map->isOpening())
        return true;
    QEventLoop loop;
    QObject::connect(map, &MapWidget::geosetOpened, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return !map->isOpening();
}
