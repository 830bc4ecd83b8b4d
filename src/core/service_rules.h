#pragma once
// Decisions of the daemon's Windows service control that need no operating system: when a request is
// taken, how a pending service is waited for, and what each step's outcome does to the service state.
#include <cstdint>
#include <functional>
#include <optional>

namespace corvix {

// The service manager's state values (SERVICE_STOPPED ... SERVICE_RUNNING).
enum ServiceStatusState : std::uint32_t {
  kStatusStopped = 1,
  kStatusStartPending = 2,
  kStatusStopPending = 3,
  kStatusRunning = 4,
};

struct ServiceProgress {
  std::uint32_t currentState = 0;
  std::uint32_t checkPoint = 0;
  std::uint32_t waitHintMs = 0;
};

// One tenth of the wait hint, kept between one and five seconds.
std::uint32_t PendingPollDelayMs(std::uint32_t waitHintMs);

// The operating system seen by the wait: a millisecond tick count (it wraps), a pause that reports
// false when the wait was cancelled, and a status query that is empty when it failed.
struct PendingWaitCalls {
  std::function<std::uint32_t()> tick;
  std::function<bool(std::uint32_t ms)> pause;
  std::function<std::optional<ServiceProgress>()> query;
};

// Waits while the service reports `pendingState`: it is polled by its wait hint, and given up when its
// check point has not grown for longer than the hint, when a query fails or when the wait is cancelled.
// Returns the last status read.
ServiceProgress WaitWhilePending(std::uint32_t pendingState, ServiceProgress first, const PendingWaitCalls& calls);

enum class ServiceRequest { Start, Stop, Restart };

// A request is taken only when no other service operation runs and the state offers it (the same rule
// that greys the menu entries): a second Start, or a Stop during a start, is refused.
bool ServiceRequestAccepted(ServiceRequest request, int serviceState, bool operationRunning);

// What a service operation reports to the thread that owns the service state.
enum class ServiceEvent : int { StartBegun = 1, StartSucceeded, StartFailed, StopSucceeded, StopFailed };

struct ServiceEventEffect {
  std::optional<int> newState;  // empty: the state stays as it was
  bool showStartedBalloon = false;
};

ServiceEventEffect EffectOfServiceEvent(ServiceEvent event);

}  // namespace corvix
