#pragma once
// The main thread: the one that owns the hidden main window, every status window, the tray and the menus.
#include <windows.h>

namespace corvix {

HWND MainWindow();

// Whether the caller runs on the main thread. Before the main window exists only the main thread runs.
bool OnMainThread();

}  // namespace corvix
