#pragma once
// Small helpers of the benchmark probe: a clock, the program's hidden window and its dialogs.
#include <windows.h>

namespace bench {

constexpr const char* kMainWindowClass = "Quenta-GUI";

// Seconds on the performance counter.
double Now();

// The program's hidden main window, waited for at most `seconds`.
HWND WaitForMainWindow(double seconds);

struct DialogCount {
  DWORD processId = 0;
  int dialogs = 0;
  int visible = 0;
  HWND first = nullptr;
};

// The program's dialogs: its status windows and any message box.
DialogCount DialogsOf(HWND mainWindow);

}  // namespace bench
