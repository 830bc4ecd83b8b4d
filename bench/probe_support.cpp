/*
 * Polls for the main window against a performance-counter deadline, and tallies one process's
 * dialogs in a single pass over the top-level windows, with the DialogCount reaching the callback
 * through its LPARAM.
 */
#include "probe_support.h"

#include <string>

namespace bench {

double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

HWND WaitForMainWindow(double seconds) {
  const double deadline = Now() + seconds;
  for (;;) {
    if (HWND window = FindWindowA(kMainWindowClass, nullptr)) return window;
    // Tested after the lookup, so even a wait of zero seconds looks once.
    if (Now() > deadline) return nullptr;
    Sleep(20);
  }
}

namespace {

BOOL CALLBACK CountDialog(HWND window, LPARAM parameter) {
  auto* count = reinterpret_cast<DialogCount*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  // Every program's standard dialogs share the class #32770, so the process id has to match too.
  if (owner == count->processId && std::string(className) == "#32770") {
    if (!count->first) count->first = window;
    ++count->dialogs;
    if (IsWindowVisible(window)) ++count->visible;
  }
  return TRUE;
}

}  // namespace

DialogCount DialogsOf(HWND mainWindow) {
  DialogCount count;
  GetWindowThreadProcessId(mainWindow, &count.processId);
  EnumWindows(CountDialog, reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace bench
