#pragma once
// The two timers of a connection that is up: the route check every second, the certificate check every
// 30 s. Switched from any thread; the main window's thread then brings its timers in line (SetTimer only
// works on the thread that owns the window).
#include <windows.h>

#include <atomic>

namespace corvix {

// Posted to the main window whenever a timer switch changes.
inline constexpr UINT kControllerTimersMessage = WM_APP + 2;
inline constexpr UINT_PTR kExpiryTimerId = 1;
inline constexpr UINT_PTR kRoutingTimerId = 2;
inline constexpr UINT kExpiryTimerMs = 30000;
inline constexpr UINT kRoutingTimerMs = 1000;

class ConnectionTimers {
 public:
  // Any thread: both timers on (a connection came up) or off (it is going down).
  void SwitchOn();
  void SwitchOff();
  // Main thread: applies the switches to the main window's timers.
  void Apply(HWND mainWindow);
  // Whether a tick of `timerId` still counts: its switch may have gone off since the tick was queued.
  bool IsOn(UINT_PTR timerId) const;

 private:
  void PostChange();

  std::atomic<bool> expiryOn_{false};
  std::atomic<bool> routingOn_{false};
  bool expiryRunning_ = false;  // main thread only
  bool routingRunning_ = false;
};

}  // namespace corvix
