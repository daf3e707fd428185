// The Route page: the waypoint list, planning on the map, route files,
// survey planning and route transfer with the aircraft.
#include "CMapDlg.h"

#include "map/CTerrovaApp.h"
#include "terrova/MapWidget.h"

platform::LResult CMapDlg::OnRoutePage(int controlId)
{
    return map_->CheckMapReady() ? 0 : -1;
}
