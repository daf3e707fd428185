// Replay: a flight log played back through the same path as live frames.
#include "CMapDlg.h"

#include "dxui/CButtonDx.h"
#include "dxui/CDlgTools.h"
#include "map/CTerrovaApp.h"
#include "terrova/MapWidget.h"

void CMapDlg::OnReplay()
{
    // needs the map; the station has no replay player yet
    if (dataLink_->replayStopped())
        map_->CheckMapReady();
}

void CMapDlg::OnReplayPause()
{
    if (CButtonDx *pause = tools_ ? tools_->button(PAGE_CONTROL, ControlPage::Pause) : nullptr) {
        pause->SetLit(!pause->lit);
        replayPaused_ = pause->lit;
    }
}
