#include "controller.h"

#include "globals.h"
#include "update_routing.h"

namespace corvix {

TController& TheController() {
  static TController controller;
  return controller;
}

void TController::StartWatching(int index) {
  WatchCertificateOf(index);
  StartTimers();
}

void TController::WatchCertificateOf(int index) {
  const std::uint64_t watch = BeginWatch(index);
  // Without dates there is nothing to remind of: the check then stays quiet.
  ReadCertificateDatesFor(index, watch);
}

void TController::StartTimers() {
  routingOn_.store(true);
  expiryOn_.store(true);
  PostTimerChange();
}

void TController::StopWatching() {
  expiryOn_.store(false);
  routingOn_.store(false);
  PostTimerChange();
}

bool TController::GetAutoRouting() const { return TheRouting().Active.load(); }
void TController::SetAutoRouting(bool on) { TheRouting().Active.store(on); }

void TController::PostTimerChange() {
  const HWND mainWindow = static_cast<HWND>(TheSettings().hWnd);
  if (mainWindow) PostMessageA(mainWindow, kControllerTimersMessage, 0, 0);
}

void TController::ApplyTimers(HWND mainWindow) {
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

void TController::OnTimer(UINT_PTR timerId) {
  if (timerId == kRoutingTimerId && routingOn_.load()) RoutingTimerTick();
  if (timerId == kExpiryTimerId && expiryOn_.load()) ExpiryTimerTick();
}

void TController::RoutingTimerTick() { TheRouting().CheckRoutes(); }

}  // namespace corvix
