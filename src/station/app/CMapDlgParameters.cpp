// The vehicle configuration pages, Param1 and Param2: every row sends its
// command to the aircraft, and Read fills the pages from it.
#include "CMapDlg.h"

platform::LResult CMapDlg::OnParameterPage(int pageId, int controlId)
{
    // The configuration rows of these pages all talk to the aircraft.
    return checkPortOpen() ? 0 : -1;
}
