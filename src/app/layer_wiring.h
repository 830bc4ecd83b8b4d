#pragma once
#include <windows.h>

namespace corvix {

// Joins the layers: routes what the connection engine and automatic routing report to the controller, the
// routing and the tray. The first step of start-up, before any connection or check can run.
void WireLayers();

// Posted to the main window by a run's thread: connection wParam's menu entries now show state lParam.
// The menus belong to the main thread, which may be rebuilding them.
inline constexpr UINT kConnectionMenuMessage = WM_APP + 6;

}  // namespace corvix
