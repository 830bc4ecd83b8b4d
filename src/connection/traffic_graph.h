#pragma once
// The status window's graph of what the run received and sent over the last five minutes: a child window
// that paints from the run's rate ring, drawn with GDI at the window's DPI. It is shown only while the run's
// management channel reports; without it the window keeps the layout it has always had.
#include <windows.h>

namespace corvix {

// Creates the (hidden) graph in a status window; null when it cannot be made, and the window goes on
// without one.
HWND CreateTrafficGraph(HWND dialog);

// Shows or hides the graph; true when that changed whether it is shown (the window is laid out again).
bool ShowTrafficGraph(HWND dialog, bool show);
bool TrafficGraphShown(HWND dialog);

// A new reading: the graph paints again (only a window on the screen does).
void RefreshTrafficGraph(HWND dialog);

}  // namespace corvix
