/*
 * Two atomic switches hold what is wanted, and two plain flags hold what the window's timers are
 * doing. SwitchOn and SwitchOff set the switches and post a message. Apply then starts or kills
 * just the timers whose flag differs from its switch.
 */
#include "controller_timers.h"

#include "globals.h"

namespace corvix {

void ConnectionTimers::SwitchOn() {
  routingOn_.store(true);
  expiryOn_.store(true);
  PostChange();
}

void ConnectionTimers::SwitchOff() {
  expiryOn_.store(false);
  routingOn_.store(false);
  PostChange();
}

void ConnectionTimers::PostChange() {
  // With no main window nothing is posted, but the switches keep their values for a later Apply.
  const HWND mainWindow = static_cast<HWND>(TheSettings().hWnd);
  if (mainWindow) PostMessageA(mainWindow, kControllerTimersMessage, 0, 0);
}

void ConnectionTimers::Apply(HWND mainWindow) {
  // SetTimer on a running timer restarts its interval; only a switch that changed is applied.
  const auto apply = [mainWindow](bool wanted, bool& running, UINT_PTR id, UINT ms) {
    if (wanted == running) return;
    running = wanted;
    if (wanted) {
      SetTimer(mainWindow, id, ms, nullptr);
    } else {
      KillTimer(mainWindow, id);
    }
  };
  apply(routingOn_.load(), routingRunning_, kRoutingTimerId, kRoutingTimerMs);
  apply(expiryOn_.load(), expiryRunning_, kExpiryTimerId, kExpiryTimerMs);
}

bool ConnectionTimers::IsOn(UINT_PTR timerId) const {
  if (timerId == kRoutingTimerId) return routingOn_.load();
  if (timerId == kExpiryTimerId) return expiryOn_.load();
  return false;
}

}  // namespace corvix
