#pragma once
// Icons of the program's own resources at a given size, loaded once per size and kept for the life of the
// process: a window can change its icon as often as its state changes without leaking one user object
// each time; nobody may destroy these handles.
#include <windows.h>

#include <map>
#include <mutex>
#include <tuple>

#include "dpi.h"

namespace corvix::win {

// `size` pixels square, picked from the icon's images by the system (the nearest one, scaled when the file
// has no image of that size). Any thread.
inline HICON LoadSharedIcon(HINSTANCE module, int iconId, int size) {
  static std::mutex lock;
  static std::map<std::tuple<HINSTANCE, int, int>, HICON> loaded;
  const std::lock_guard<std::mutex> guard(lock);
  HICON& icon = loaded[{module, iconId, size}];
  if (!icon) {
    icon = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(iconId), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  }
  return icon;
}

// The window's caption and task-switch icons at the sizes the system asks for at the window's DPI.
inline void SetWindowIcons(HWND window, HINSTANCE module, int iconId) {
  const UINT dpi = WindowDpi(window);
  HICON smallIcon = LoadSharedIcon(module, iconId, SystemMetricForDpi(SM_CXSMICON, dpi));
  HICON bigIcon = LoadSharedIcon(module, iconId, SystemMetricForDpi(SM_CXICON, dpi));
  if (!smallIcon || !bigIcon) return;
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
}

}  // namespace corvix::win
