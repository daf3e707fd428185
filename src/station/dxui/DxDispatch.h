#pragma once
// Controls draw on the interface thread through the main window: a draw
// request is a deferred call that the main window runs (message 1220). With
// no main window (a control on its own) the call runs at once.

#include <functional>

using DxDrawCall = std::function<void()>;

void runDrawRequest(const DxDrawCall &call);
