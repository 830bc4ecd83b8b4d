#pragma once
// The running instance's side of "--command": a request arrives as WM_COPYDATA from another process.
#include <windows.h>

namespace corvix {

// Main thread, WM_COPYDATA: checks the data, answers the caller at once and then acts through the main
// window's command dispatch. Data without our tag is left alone (FALSE).
LRESULT OnRemoteCommand(HWND mainWindow, const COPYDATASTRUCT* data);

}  // namespace corvix
