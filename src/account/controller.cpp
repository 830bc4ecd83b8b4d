/*
 * Provides the single controller and ties a connection's start and end to its certificate watch
 * and timers. StartWatching reads the dates before it switches the timers on, so the first expiry
 * tick finds that reading finished. OnTimer then passes each tick to its handler.
 */
#include "controller.h"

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

void TController::StartTimers() { timers_.SwitchOn(); }

void TController::StopWatching() { timers_.SwitchOff(); }

bool TController::GetAutoRouting() const { return TheRouting().Active.load(); }
void TController::SetAutoRouting(bool on) { TheRouting().Active.store(on); }

void TController::ApplyTimers(HWND mainWindow) { timers_.Apply(mainWindow); }

void TController::OnTimer(UINT_PTR timerId) {
  // A timer message can still be queued when its switch goes off; such a late tick is dropped.
  if (!timers_.IsOn(timerId)) return;
  if (timerId == kRoutingTimerId) RoutingTimerTick();
  if (timerId == kExpiryTimerId) ExpiryTimerTick();
}

void TController::RoutingTimerTick() { TheRouting().CheckRoutes(); }

}  // namespace corvix
