#pragma once
// The main window's side of the link as the tests need it: a window that
// drains the port on the serial-data message, hands each frame to `onFrame`
// and queues submitted commands, registered as the application's main window.

#include "app/CommandStatus.h"
#include "link/CommandQueue.h"
#include "link/DataLink.h"
#include "telemetry/StatusMessage.h"
#include "platform/Messages.h"

#include <functional>

struct LinkStation {
    platform::MessageTarget window;
    DataLink link;
    StatusMessage status;
    CommandQueue queue;
    int chimes = 0; // successes, each a chime at the station
    std::function<void(wire::FrameBody &)> onFrame;
    int notices = 0; // serial-data messages handled
    int drops = 0;   // reads thrown away for size

    LinkStation()
    {
        // The status line as the station words it.
        queue.onOutcome = [this](CommandOutcome outcome, const QString &name, int transmissions) {
            status.set(commandStatusText(outcome, name, transmissions));
            if (outcome == CommandOutcome::Succeeded) {
                status.status_refresh_pending = true;
                ++chimes;
            }
        };
        platform::setMainWindow(&window);
        window.setHandler(platform::MSG_SERIAL_DATA, [this](platform::WParam, platform::LParam) {
            ++notices;
            const int result = link.on_serial_data();
            drops += result < 0;
            return platform::LResult(result);
        });
        window.setHandler(platform::MSG_DOWNLINK_FRAME, [this](platform::WParam, platform::LParam l) {
            if (onFrame)
                onFrame(*reinterpret_cast<wire::FrameBody *>(l));
            return platform::LResult(0);
        });
        window.setHandler(platform::MSG_QUEUE_COMMAND, [this](platform::WParam w, platform::LParam) {
            queue.enqueue(*reinterpret_cast<const CommandRecord *>(w));
            return platform::LResult(0);
        });
    }
    ~LinkStation()
    {
        // toggle opens a closed link, so only an open one is toggled.
        if (link.is_open())
            link.toggle(0, 0, nullptr);
        platform::setMainWindow(nullptr);
    }
};
