// The operator's commands: every button of the top strip and of the tool
// panel's pages ends here, with its control and page identifiers.
#include "CMapDlg.h"

#include "CDxException.h"
#include "CTerrovaApp.h"
#include "MapWidget.h"
#include "LanguageTable.h"

platform::LResult CMapDlg::OnCommand(int controlId, int pageId)
{
    if (!map_)
        throw CDxException(LanguageTable::instance().text(3));
    lastControl_ = controlId;
    switch (pageId) {
    case PAGE_CONTROL:
        if (controlId == 1017)
            OnSetClickPoint();
        else if (controlId == 1094)
            map_->ClearTrack();
        return 0;
    case PAGE_TOOLS:
        OnToolsPage(controlId);
        return 0;
    default:
        return 0; // no such page
    }
}
