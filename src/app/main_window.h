#pragma once
// The hidden main window: owner of the tray icon and receiver of every command.
#include <windows.h>

namespace corvix {

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Asks before exiting while connections are active, then destroys the main window.
void ConfirmExit(HWND window);

}  // namespace corvix
