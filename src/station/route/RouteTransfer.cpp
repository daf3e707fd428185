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

QString numbered(int textNumber, int n)
{
    return QString::asprintf(LanguageTable::instance().text(textNumber).toUtf8().constData(), n);
}

} // namespace

bool RouteTransfer::headFrom(int button, int k) const
{
    if (queue_.empty() || !controls_)
        return false;
    const CommandRecord &head = queue_.head();
    return head.sender && head.sender == controls_->sender(PAGE_ROUTE, button) &&
           (k < 0 || (head.count > 1 && head.bytes[1] == k));
}

void RouteTransfer::setAcknowledged(int button, bool acknowledged)
{
    if (CommandSender *sender = controls_ ? controls_->sender(PAGE_ROUTE, button) : nullptr)
        sender->setAcknowledged(acknowledged);
}

void RouteTransfer::submit(int button, const QString &name, const int *bytes, int count)
{
    CommandSender *sender = controls_ ? controls_->sender(PAGE_ROUTE, button) : nullptr;
    if (sender)
        sender->setAcknowledged(false);
    submit_command(name, &link_, sender, count, bytes);
}

void RouteTransfer::startDownload()
{
    CommandSender *button = controls_ ? controls_->sender(PAGE_ROUTE, RoutePage::DownloadRoute) : nullptr;
    const int bytes[] = {ROUTE_DOWNLOAD};
    submit(RoutePage::DownloadRoute, button ? button->caption() : QString(), bytes, 1);
}

bool RouteTransfer::startUpload()
{
    const int n = route_ ? route_->waypointCount() : 0;
    if (n == 0)
        return false;
    CommandSender *button = controls_ ? controls_->sender(PAGE_ROUTE, RoutePage::UploadRoute) : nullptr;
    const int bytes[] = {ROUTE_UPLOAD, n};
    submit(RoutePage::UploadRoute, button ? button->caption() : QString(), bytes, 2);
    route_upload_active_ = true;
    return true;
}

void RouteTransfer::storeRoute()
{
    CommandSender *button = controls_ ? controls_->sender(PAGE_ROUTE, RoutePage::Storage) : nullptr;
    const int bytes[] = {STORE_ROUTE};
    submit(RoutePage::Storage, button ? button->caption() : QString(), bytes, 1);
}

void RouteTransfer::requestPoint(int k)
{
    CommandSender *button = controls_ ? controls_->sender(PAGE_ROUTE, RoutePage::DownloadRoute) : nullptr;
    const QString name = k == 0 || k == 99 ? (button ? button->caption() : QString())
                                           : numbered(STRING_DOWNLOAD_POINT, k);
    const int bytes[] = {ROUTE_REQUEST_POINT, k};
    submit(RoutePage::DownloadRoute, name, bytes, 2);
}

void RouteTransfer::uploadPoint(int k)
{
    const WaypointBytes w = route_->EncodeWaypointSlot(k);
    int bytes[1 + 11] = {ROUTE_POINT};
    for (std::size_t i = 0; i < w.size(); ++i)
        bytes[i + 1] = w[i];
    submit(RoutePage::UploadRoute, numbered(STRING_UPLOAD_POINT, k), bytes, 12);
}

void RouteTransfer::onRouteSize(int count)
{
    route_download_total_ = count;
    if (count > 0) {
        if (headFrom(RoutePage::DownloadRoute)) {
            queue_.complete_head(true);
            requestPoint(0);
        }
    } else {
        // Nothing stored: the size request completes with the success message.
        setAcknowledged(RoutePage::DownloadRoute, true);
    }
}

void RouteTransfer::onRoutePoint(int i, double latitude, double longitude, int altitude)
{
    if (!route_ || !route_->mapReady())
        return; // the request in flight is retried, then given up
    route_->PlacePoint(i, altitude, latitude, longitude);
    const int N = route_download_total_;
    if (N == 0)
        return;
    if (i < N || i == N) {
        if (headFrom(RoutePage::DownloadRoute, i)) {
            queue_.complete_head(true);
            requestPoint(i < N ? i + 1 : 99);
        }
        return;
    }
    if (i == 99 && showMessage)
        showMessage(LanguageTable::instance().text(STRING_ROUTE_MANAGEMENT), numbered(STRING_DOWNLOAD_COMPLETE, N));
    route_download_total_ = 0;
    setAcknowledged(RoutePage::DownloadRoute, true);
}

void RouteTransfer::onUploadAccepted()
{
    if (!headFrom(RoutePage::UploadRoute))
        return;
    queue_.complete_head(true);
    if (route_ && route_->waypointCount() > 0)
        uploadPoint(1);
}

void RouteTransfer::onPointStored(int k)
{
    if (!route_upload_active_ && k == 0) {
        // The return point sent from the map.
        setAcknowledged(RoutePage::ReturnPoint, true);
        return;
    }
    route_upload_active_ = false;
    const int n = route_ ? route_->waypointCount() : 0;
    if (k < n) {
        if (headFrom(RoutePage::UploadRoute, k)) {
            queue_.complete_head(true);
            uploadPoint(k + 1);
        }
    } else if (k == n) {
        if (showMessage)
            showMessage(LanguageTable::instance().text(STRING_ROUTE_MANAGEMENT), numbered(STRING_UPLOAD_COMPLETE, n));
        setAcknowledged(RoutePage::UploadRoute, true);
    } else if (k == 99) {
        // The parachute point sent from the map.
        setAcknowledged(RoutePage::DescendPoint, true);
    }
}
