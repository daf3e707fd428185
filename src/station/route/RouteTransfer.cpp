/*
 * Drives route downloads and uploads through the command queue. Each request goes out via submit,
 * tagged with a Route page button's sender. Each reply handler first checks with headIs that the
 * queue's head is the matching request, then completes it and submits the next one. A download's
 * state is asking_ (NOT_ASKING, ASKING_SIZE or the point index in flight). agrees holds the
 * reading not yet confirmed, and received_ holds the confirmed points until finishDownload hands
 * them to the route store.
 */
#include "RouteTransfer.h"

#include "controls/ControlIds.h"
#include "link/CommandQueue.h"
#include "link/CommandSender.h"
#include "text/LanguageTable.h"
#include "wire/Protocol.h"

using namespace wire::command;

namespace {

constexpr int STRING_DOWNLOAD_POINT = 71;
constexpr int STRING_DOWNLOAD_COMPLETE = 72;
constexpr int STRING_ROUTE_MANAGEMENT = 73;
constexpr int STRING_UPLOAD_POINT = 74;
constexpr int STRING_UPLOAD_COMPLETE = 75;

// Formats a language-table text with n as its one integer argument, such as the point index in a
// progress or completion message.
QString numbered(int textNumber, int n)
{
    return QString::asprintf(LanguageTable::instance().text(textNumber).toUtf8().constData(), n);
}

} // namespace

// Matches by sender pointer, so a command queued by another page or button never matches. With k
// left at -1 only the command code is checked; otherwise the command's second byte must also equal
// k.
bool RouteTransfer::headIs(int button, int code, int k) const
{
    if (queue_.empty() || !controls_)
        return false;
    const CommandRecord &head = queue_.head();
    return head.sender && head.sender == controls_->sender(PAGE_ROUTE, button) && head.count >= 1 &&
           head.bytes[0] == code && (k < 0 || (head.count > 1 && head.bytes[1] == k));
}

void RouteTransfer::setAcknowledged(int button, bool acknowledged)
{
    if (CommandSender *sender = controls_ ? controls_->sender(PAGE_ROUTE, button) : nullptr)
        sender->setAcknowledged(acknowledged);
}

QString RouteTransfer::caption(int button) const
{
    CommandSender *sender = controls_ ? controls_->sender(PAGE_ROUTE, button) : nullptr;
    return sender ? sender->caption() : QString();
}

// The button is marked unacknowledged before the command is queued. With no sender the command
// still goes out, and no button is marked.
void RouteTransfer::submit(int button, const QString &name, const int *bytes, int count)
{
    CommandSender *sender = controls_ ? controls_->sender(PAGE_ROUTE, button) : nullptr;
    if (sender)
        sender->setAcknowledged(false);
    submit_command(name, &link_, sender, count, bytes);
}

bool RouteTransfer::startDownload()
{
    // A second chain beside the first would take the first one's replies.
    if (downloading())
        return false;
    // Clearing haveReading_ keeps a reading left over from an abandoned download from confirming
    // the first size reply.
    asking_ = ASKING_SIZE;
    haveReading_ = false;
    received_.clear();
    route_download_total_ = 0;
    requestSize();
    return true;
}

bool RouteTransfer::startUpload()
{
    const int n = route_ ? route_->waypointCount() : 0;
    if (n == 0)
        return false;
    // The announcement carries the waypoint count. The points themselves follow only after
    // onUploadAccepted sees the aircraft take it.
    const int bytes[] = {ROUTE_UPLOAD, n};
    submit(RoutePage::UploadRoute, caption(RoutePage::UploadRoute), bytes, 2);
    route_upload_active_ = true;
    return true;
}

void RouteTransfer::storeRoute()
{
    const int bytes[] = {STORE_ROUTE};
    submit(RoutePage::Storage, caption(RoutePage::Storage), bytes, 1);
}

void RouteTransfer::requestSize()
{
    asking_ = ASKING_SIZE;
    const int bytes[] = {ROUTE_DOWNLOAD};
    submit(RoutePage::DownloadRoute, caption(RoutePage::DownloadRoute), bytes, 1);
}

void RouteTransfer::requestPoint(int k)
{
    asking_ = k;
    // Points 0 and 99 go out under the button's own caption, and waypoints 1..N under a numbered
    // text.
    const QString name = k == 0 || k == 99 ? caption(RoutePage::DownloadRoute) : numbered(STRING_DOWNLOAD_POINT, k);
    const int bytes[] = {ROUTE_REQUEST_POINT, k};
    submit(RoutePage::DownloadRoute, name, bytes, 2);
}

void RouteTransfer::uploadPoint(int k)
{
    const WaypointBytes w = route_->EncodeWaypointSlot(k);
    // The command byte, then the eleven wire bytes of slot k: twelve values in all.
    int bytes[1 + 11] = {ROUTE_POINT};
    for (std::size_t i = 0; i < w.size(); ++i)
        bytes[i + 1] = w[i];
    submit(RoutePage::UploadRoute, numbered(STRING_UPLOAD_POINT, k), bytes, 12);
}

// Two equal readings in a row confirm a value, and a match clears haveReading_ so the next request
// starts fresh. Trace: A then A confirms; A then B keeps B, and a following B confirms.
bool RouteTransfer::agrees(const RoutePoint &reading)
{
    const bool same = haveReading_ && reading.number == reading_.number && reading.latitude == reading_.latitude &&
                      reading.longitude == reading_.longitude && reading.altitude == reading_.altitude;
    haveReading_ = !same;
    reading_ = reading;
    return same;
}

void RouteTransfer::onRouteSize(int count)
{
    // A size above MAX_WAYPOINTS, or a size arriving while points are being asked for, counts as a
    // stray. The head is left to its retries.
    if (asking_ != ASKING_SIZE || !headIs(RoutePage::DownloadRoute, ROUTE_DOWNLOAD) || count > MAX_WAYPOINTS) {
        ++strays_;
        return;
    }
    // The size travels in the number field of a reading, with the position fields zero.
    if (!agrees({count, 0, 0, 0})) {
        // Asked again, quietly: the success chimes once the readings agree.
        queue_.complete_head(false);
        requestSize();
        return;
    }
    route_download_total_ = count;
    queue_.complete_head(true);
    // N waypoints means N + 2 requests: point 0, points 1..N, then 99.
    if (count > 0) {
        requestPoint(0);
        return;
    }
    // Nothing stored: the size request completed with the success message.
    asking_ = NOT_ASKING;
    setAcknowledged(RoutePage::DownloadRoute, true);
}

void RouteTransfer::onRoutePoint(int i, double latitude, double longitude, int altitude)
{
    // This is not counted as a stray, so the head stays in the queue for its retries.
    if (!route_ || !route_->mapReady())
        return; // the request in flight is retried, then given up
    if (asking_ < 0 || i != asking_ || !headIs(RoutePage::DownloadRoute, ROUTE_REQUEST_POINT, i)) {
        ++strays_;
        return;
    }
    if (!agrees({i, latitude, longitude, altitude})) {
        queue_.complete_head(false);
        requestPoint(i);
        return;
    }
    received_.push_back({i, latitude, longitude, altitude});
    queue_.complete_head(true);
    const int N = route_download_total_;
    // With N = 3 the requests run 0, 1, 2, 3, 99. Any i from N upward jumps straight to 99, and 99
    // ends the download.
    if (i == 99)
        finishDownload();
    else
        requestPoint(i < N ? i + 1 : 99);
}

void RouteTransfer::finishDownload()
{
    // N is read before the reset so the completion message can show it.
    const int N = route_download_total_;
    asking_ = NOT_ASKING;
    route_download_total_ = 0;
    route_->PlaceRoute(received_);
    received_.clear();
    setAcknowledged(RoutePage::DownloadRoute, true);
    if (showMessage)
        showMessage(LanguageTable::instance().text(STRING_ROUTE_MANAGEMENT), numbered(STRING_DOWNLOAD_COMPLETE, N));
}

void RouteTransfer::noticeGiveUp()
{
    if (!downloading())
        return;
    CommandSender *button = controls_ ? controls_->sender(PAGE_ROUTE, RoutePage::DownloadRoute) : nullptr;
    // Any queued command from the download button, retried or not, means the chain is still alive.
    for (int i = 0; i < queue_.size(); ++i)
        if (queue_.at(i).sender == button)
            return; // still asking
    const int point = asking_;
    asking_ = NOT_ASKING;
    route_download_total_ = 0;
    haveReading_ = false;
    received_.clear(); // the list stays as it was before the download
    if (!showMessage)
        return;
    const LanguageTable &text = LanguageTable::instance();
    showMessage(text.text(STRING_ROUTE_MANAGEMENT),
                point == ASKING_SIZE ? text.text(TEXT_DOWNLOAD_NO_SIZE) : numbered(TEXT_DOWNLOAD_GAVE_UP, point));
}

void RouteTransfer::onUploadAccepted()
{
    if (!headIs(RoutePage::UploadRoute, ROUTE_UPLOAD))
        return;
    queue_.complete_head(true);
    if (route_ && route_->waypointCount() > 0)
        uploadPoint(1);
}

void RouteTransfer::onPointStored(int k)
{
    // Outside an upload, a stored point 0 is the return point sent from the map, so it is
    // acknowledged on its own button.
    if (!route_upload_active_ && k == 0) {
        // The return point sent from the map.
        setAcknowledged(RoutePage::ReturnPoint, true);
        return;
    }
    route_upload_active_ = false;
    const int n = route_ ? route_->waypointCount() : 0;
    if (k == 99 && k > n) {
        // The parachute point sent from the map.
        setAcknowledged(RoutePage::DescendPoint, true);
        return;
    }
    // Only the acknowledgement of the point in flight moves the upload on:
    // a damaged index must not end it early as complete.
    if (k > n || !headIs(RoutePage::UploadRoute, ROUTE_POINT, k))
        return;
    // Each point before the last completes its command and sends the next. The last point, k == n,
    // only reports the upload complete.
    if (k < n) {
        queue_.complete_head(true);
        uploadPoint(k + 1);
        return;
    }
    if (showMessage)
        showMessage(LanguageTable::instance().text(STRING_ROUTE_MANAGEMENT), numbered(STRING_UPLOAD_COMPLETE, n));
    setAcknowledged(RoutePage::UploadRoute, true);
}
