#pragma once
// The DPI a window, a monitor or the system draws at, and the system metrics at a given DPI. The per-window
// and per-monitor calls arrived with Windows 8.1 and 10 (and are missing from some Wine versions): they are
// looked up at run time, and where they are missing everything draws at the system's DPI.
#include <windows.h>

#include <algorithm>

#include "dpi_scale.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace corvix::win {

namespace dpi_detail {

template <typename Function>
Function Lookup(const char* module, const char* name) {
  HMODULE library = GetModuleHandleA(module);
  if (!library) library = LoadLibraryExA(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

// Where a window remembers the DPI it was last laid out for (see RememberDpi).
inline constexpr const char* kDpiProperty = "CorvixDpi";

}  // namespace dpi_detail

// LOGPIXELSX of the screen: what every window draws at when the system knows no other DPI.
inline UINT SystemDpi() {
  static const UINT dpi = [] {
    HDC screen = GetDC(nullptr);
    const int pixels = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return pixels > 0 ? static_cast<UINT>(pixels) : kDefaultDpi;
  }();
  return dpi;
}

// GetDpiForWindow where there is one, the system DPI otherwise.
inline UINT WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = dpi_detail::Lookup<GetDpiForWindowFunction>("user32.dll", "GetDpiForWindow");
  const UINT dpi = getDpiForWindow && window ? getDpiForWindow(window) : 0;
  return dpi != 0 ? dpi : SystemDpi();
}

// The effective DPI of the monitor that holds `point` (a menu opens there, whatever window owns it).
inline UINT MonitorDpiAt(POINT point) {
  using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor = dpi_detail::Lookup<GetDpiForMonitorFunction>("shcore.dll", "GetDpiForMonitor");
  UINT x = 0;
  UINT y = 0;
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  if (getDpiForMonitor &&
      SUCCEEDED(getDpiForMonitor(MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY), kEffectiveDpi, &x, &y)) && x != 0) {
    return x;
  }
  return SystemDpi();
}

// GetSystemMetricsForDpi where there is one; otherwise the system's figure (made for the system DPI)
// scaled to `dpi`.
inline int SystemMetricForDpi(int index, UINT dpi) {
  using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
  static const auto forDpi = dpi_detail::Lookup<GetSystemMetricsForDpiFunction>("user32.dll", "GetSystemMetricsForDpi");
  if (forDpi) return forDpi(index, dpi);
  return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

// A window keeps the DPI it was laid out for: WM_DPICHANGED brings the new one before the system's own
// answer may have caught up, and the window's layout must follow the message.
inline void RememberDpi(HWND window, UINT dpi) {
  SetPropA(window, dpi_detail::kDpiProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(dpi)));
}
inline void ForgetDpi(HWND window) { RemovePropA(window, dpi_detail::kDpiProperty); }

// The DPI the window was last laid out for, or its current one.
inline UINT LayoutDpi(HWND window) {
  const auto remembered = reinterpret_cast<UINT_PTR>(GetPropA(window, dpi_detail::kDpiProperty));
  return remembered != 0 ? static_cast<UINT>(remembered) : WindowDpi(window);
}

// `value` 96-DPI pixels at `dpi`.
inline int Scale(int value, UINT dpi) { return ScaleForDpi(value, dpi); }

// The work area of the monitor that holds most of the window (the desktop less the taskbar).
inline RECT WorkAreaOf(HWND window) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) area = info.rcWork;
  return area;
}

// Shrinks a window that is larger than its monitor's work area to fit it and moves it inside; a window
// that fits stays as it is.
inline void KeepInsideWorkArea(HWND window) {
  const RECT work = WorkAreaOf(window);
  RECT frame = {};
  if (!GetWindowRect(window, &frame)) return;
  const LONG width = std::min(frame.right - frame.left, work.right - work.left);
  const LONG height = std::min(frame.bottom - frame.top, work.bottom - work.top);
  const LONG left = std::clamp(frame.left, work.left, work.right - width);
  const LONG top = std::clamp(frame.top, work.top, work.bottom - height);
  if (left == frame.left && top == frame.top && width == frame.right - frame.left &&
      height == frame.bottom - frame.top) {
    return;
  }
  SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace corvix::win
