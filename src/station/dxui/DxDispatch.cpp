/*
 * Hands a draw call to the main window to run, or runs it at once without one.
 */
#include "DxDispatch.h"

#include "platform/Messages.h"

void runDrawRequest(const DxDrawCall &call)
{
    platform::MessageTarget *main = platform::mainWindow();
    if (!main) {
        call();
        return;
    }
    platform::send(main, platform::MSG_RUN_ON_UI, reinterpret_cast<platform::WParam>(&call), 0);
}
