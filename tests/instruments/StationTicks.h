#pragma once
// The window's own tick, n times; while `live`, a frame arrives before each,
// as when the aircraft is heard.
#include "app/CMapDlg.h"

#include <QCoreApplication>
#include <QTimerEvent>

inline void tickStation(CMapDlg &dlg, int n, bool live)
{
    QTimerEvent e(dlg.tickTimerId());
    wire::FrameBody body {{0x04, 0x82, 0x86, 0xAA}};
    for (int i = 0; i < n; ++i) {
        if (live)
            dlg.messages().dispatch(platform::MSG_DOWNLINK_FRAME, 0x82, reinterpret_cast<platform::LParam>(&body));
        QCoreApplication::sendEvent(&dlg, &e);
    }
}
