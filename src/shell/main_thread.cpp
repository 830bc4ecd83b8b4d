/*
 * Compares thread identifiers to tell whether the caller runs on the main window's thread.
 */
#include "main_thread.h"

#include "globals.h"

namespace corvix {

HWND MainWindow() { return static_cast<HWND>(TheSettings().hWnd); }

bool OnMainThread() {
  const HWND window = MainWindow();
  return !window || GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

}  // namespace corvix
