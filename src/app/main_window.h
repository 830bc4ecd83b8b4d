#pragma once
// The hidden main window: owner of the tray icon and receiver of every command.
#include <windows.h>

namespace corvix {

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The "TaskbarCreated" message, and whether the main window lets it through the message filter.
UINT TaskbarCreatedMessage();
bool TaskbarCreatedAllowed();

// Asks before exiting while connections are active, then destroys the main window.
void ConfirmExit(HWND window);

}  // namespace corvix
