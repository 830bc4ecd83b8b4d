/*
 * Decides whether a service request is taken, waits out a pending state and maps each event to a
 * state change. The wait reaches the system only through the calls handed to it, so it can run
 * against any clock and query. No state is kept between calls.
 */
#include "service_rules.h"

#include <algorithm>

#include "menu_layout.h"
#include "settings.h"

namespace corvix {

namespace {

constexpr std::uint32_t kShortestPollMs = 1000;
constexpr std::uint32_t kLongestPollMs = 5000;

}  // namespace

std::uint32_t PendingPollDelayMs(std::uint32_t waitHintMs) {
  // A hint of 30000 ms gives 3000, while 0 is raised to 1000 and 120000 is lowered to 5000.
  return std::clamp(waitHintMs / 10, kShortestPollMs, kLongestPollMs);
}

ServiceProgress WaitWhilePending(std::uint32_t pendingState, ServiceProgress first, const PendingWaitCalls& calls) {
  ServiceProgress status = first;
  std::uint32_t progressTick = calls.tick();
  std::uint32_t checkPoint = status.checkPoint;
  while (status.currentState == pendingState) {
    if (!calls.pause(PendingPollDelayMs(status.waitHintMs))) break;
    const std::optional<ServiceProgress> next = calls.query();
    if (!next) break;
    status = *next;
    // Only a higher check point restarts the clock; an equal or lower one lets it run on.
    if (status.checkPoint > checkPoint) {
      progressTick = calls.tick();
      // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
      // 512 ms.
      checkPoint = status.checkPoint;
    } else if (calls.tick() - progressTick > status.waitHintMs) {
      break;  // no progress within the hint
    }
  }
  return status;
}

bool ServiceRequestAccepted(ServiceRequest request, int serviceState, bool operationRunning) {
  if (operationRunning) return false;
  const ServiceMenuState offered = ServiceMenuStateFor(serviceState);
  switch (request) {
    case ServiceRequest::Start:
      return offered.startEnabled;
    case ServiceRequest::Stop:
      return offered.stopEnabled;
    case ServiceRequest::Restart:
      return offered.restartEnabled;
  }
  return false;
}

ServiceEventEffect EffectOfServiceEvent(ServiceEvent event) {
  switch (event) {
    case ServiceEvent::StartBegun:
      return {.newState = kServiceStarting};
    case ServiceEvent::StartSucceeded:
      return {.newState = kServiceRunning, .showStartedBalloon = true};
    case ServiceEvent::StartFailed:
    case ServiceEvent::StopSucceeded:
      return {.newState = kServiceStopped};
    case ServiceEvent::StopFailed:
      return {};
  }
  return {};
}

}  // namespace corvix
