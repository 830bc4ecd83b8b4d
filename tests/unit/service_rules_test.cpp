/*
 * Checks the rules for waiting on and steering a service, with no real service or clock.
 * WaitWhilePending gets its clock, pause and status query from PlayedService, which plays back a
 * list of statuses and records the pauses asked for. The remaining tests are tables for the poll
 * delay, for which requests are accepted in which state, and for what each event does to the shown
 * state.
 */
#include "service_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "settings.h"

namespace corvix {
namespace {

// The tenth is clamped: 9999 gives 999 and is raised to 1000, while 80000 gives 8000 and is cut to
// 5000.
TEST(PendingPollDelay, IsATenthOfTheHintBetweenOneAndFiveSeconds) {
  const struct {
    std::uint32_t hint;
    std::uint32_t delay;
  } cases[] = {{0, 1000}, {9999, 1000}, {10000, 1000}, {20000, 2000}, {30000, 3000},
               {50000, 5000}, {80000, 5000}, {0xFFFFFFFFu, 5000}};
  for (const auto& c : cases) EXPECT_EQ(PendingPollDelayMs(c.hint), c.delay) << c.hint;
}

// A service manager played from a list of statuses, on a clock that only the pauses move.
class PlayedService {
 public:
  PlayedService(std::uint32_t startTick, std::vector<std::optional<ServiceProgress>> statuses)
      : now_(startTick), statuses_(std::move(statuses)) {}

  // The three functions capture this, so the object must stay in place and outlive the wait that
  // uses them.
  PendingWaitCalls Calls() {
    return {.tick = [this] { return now_; },
            .pause =
                [this](std::uint32_t ms) {
                  // Recorded before the limit is checked, so a refused pause is counted too.
                  pauses.push_back(ms);
                  now_ += ms;
                  return pauses.size() <= allowedPauses;
                },
            .query =
                [this]() -> std::optional<ServiceProgress> {
                  ++queries;
                  // Once the list is used up the service reports running, so a wait that polls too
                  // often ends and fails on its pauses instead of looping.
                  if (next_ >= statuses_.size()) return ServiceProgress{kStatusRunning, 0, 0};
                  return statuses_[next_++];
                }};
  }

  std::vector<std::uint32_t> pauses;
  int queries = 0;
  // High enough that no pause is refused unless a test lowers it.
  std::size_t allowedPauses = 1000;

 private:
  std::uint32_t now_;
  // An empty entry plays a failed query.
  std::vector<std::optional<ServiceProgress>> statuses_;
  std::size_t next_ = 0;
};

constexpr ServiceProgress Pending(std::uint32_t checkPoint, std::uint32_t hint) {
  return {kStatusStartPending, checkPoint, hint};
}
constexpr ServiceProgress kRunning = {kStatusRunning, 0, 0};
constexpr ServiceProgress kStopped = {kStatusStopped, 0, 0};

// The wait gives up once the time since the last rise of the check point exceeds the hint. With
// hint 2500 the polls come at 1000, 2000 and 3000, and the third is past it. With hint 1500 the
// new check point at 2000 restarts the count, so 3000 is still within it and 4000 is not. In the
// wrapping row the clock starts 4096 ms before zero and passes it in the second pause, so elapsed
// time has to survive unsigned wrap-around.
TEST(WaitWhilePending, PollsByTheHintAndEndsWithTheLastStatus) {
  const struct {
    const char* name;
    std::uint32_t startTick;
    ServiceProgress first;
    std::vector<std::optional<ServiceProgress>> statuses;
    // Expected pauses in order; their number also shows how many polls were made.
    std::vector<std::uint32_t> pauses;
    std::uint32_t lastState;
  } cases[] = {
      {"already running: no poll", 0, kRunning, {}, {}, kStatusRunning},
      {"hint 30000 with progress: every 3 s until running", 0, Pending(1, 30000),
       {Pending(2, 30000), Pending(3, 30000), kRunning}, {3000, 3000, 3000}, kStatusRunning},
      {"hint 80000: every 5 s", 0, Pending(1, 80000), {Pending(2, 80000), kRunning}, {5000, 5000}, kStatusRunning},
      {"hint 0: one poll of 1 s without progress gives up", 0, Pending(1, 0), {Pending(1, 0)}, {1000},
       kStatusStartPending},
      {"no progress within the hint of 2500: three polls", 0, Pending(4, 2500),
       {Pending(4, 2500), Pending(4, 2500), Pending(4, 2500), Pending(4, 2500)}, {1000, 1000, 1000},
       kStatusStartPending},
      {"progress restarts the hint's time", 0, Pending(1, 1500),
       {Pending(1, 1500), Pending(2, 1500), Pending(2, 1500), Pending(2, 1500)}, {1000, 1000, 1000, 1000},
       kStatusStartPending},
      {"the tick count wraps while waiting", 0xFFFFF000u, Pending(1, 30000),
       {Pending(2, 30000), Pending(2, 30000), kRunning}, {3000, 3000, 3000}, kStatusRunning},
      {"a failed query ends the wait with the status before it", 0, Pending(1, 30000),
       {Pending(2, 30000), std::nullopt}, {3000, 3000}, kStatusStartPending},
      {"the service stops while starting", 0, Pending(1, 30000), {kStopped}, {3000}, kStatusStopped},
  };
  for (const auto& c : cases) {
    PlayedService service(c.startTick, c.statuses);
    const ServiceProgress last = WaitWhilePending(kStatusStartPending, c.first, service.Calls());
    EXPECT_EQ(service.pauses, c.pauses) << c.name;
    EXPECT_EQ(last.currentState, c.lastState) << c.name;
  }
}

TEST(WaitWhilePending, WaitsForTheGivenPendingStateOnly) {
  // A tenth of 4000 is 400, which the lower bound raises to 1000.
  PlayedService service(0, {ServiceProgress{kStatusStopPending, 2, 4000}, kStopped});
  const ServiceProgress last =
      WaitWhilePending(kStatusStopPending, ServiceProgress{kStatusStopPending, 1, 4000}, service.Calls());
  EXPECT_EQ(last.currentState, kStatusStopped);
  EXPECT_EQ(service.pauses, (std::vector<std::uint32_t>{1000, 1000}));

  // The first status is pending, but not in the state asked about, so the wait returns without a
  // pause.
  PlayedService starting(0, {});
  WaitWhilePending(kStatusStopPending, Pending(1, 30000), starting.Calls());
  EXPECT_TRUE(starting.pauses.empty());
}

// The program's end cancels the pause: no further query is made.
TEST(WaitWhilePending, ACancelledPauseEndsTheWait) {
  PlayedService service(0, {Pending(2, 30000), Pending(3, 30000), kRunning});
  // The first pause succeeds and its query returns check point 2; the second is refused, which
  // leaves two pauses but one query.
  service.allowedPauses = 1;
  const ServiceProgress last = WaitWhilePending(kStatusStartPending, Pending(1, 30000), service.Calls());
  EXPECT_EQ(service.pauses.size(), 2u);
  EXPECT_EQ(service.queries, 1);
  EXPECT_EQ(last.currentState, kStatusStartPending);
}

// In these rows Start is accepted only when stopped, Stop and Restart only when running.
TEST(ServiceRequestAccepted, FollowsTheStateAndRefusesWhileAnOperationRuns) {
  using R = ServiceRequest;
  const struct {
    R request;
    int state;
    // Whether an operation is under way, not whether the service runs; that is the state.
    bool running;
    bool accepted;
  } cases[] = {
      {R::Start, kServiceStopped, false, true},      {R::Start, kServiceStopped, true, false},
      {R::Start, kServiceStarting, false, false},    {R::Start, kServiceRunning, false, false},
      {R::Start, kServiceUnavailable, false, false}, {R::Stop, kServiceRunning, false, true},
      {R::Stop, kServiceRunning, true, false},       {R::Stop, kServiceStarting, false, false},
      {R::Stop, kServiceStopped, false, false},      {R::Restart, kServiceRunning, false, true},
      {R::Restart, kServiceRunning, true, false},    {R::Restart, kServiceStopped, false, false},
      {R::Restart, kServiceUnavailable, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ServiceRequestAccepted(c.request, c.state, c.running), c.accepted)
        << static_cast<int>(c.request) << " in state " << c.state << (c.running ? " while busy" : "");
  }
}

TEST(EffectOfServiceEvent, SetsTheStateAndTheBalloon) {
  using E = ServiceEvent;
  const struct {
    E event;
    // Empty means the event leaves the state as it was: a failed stop does not show the service as
    // stopped.
    std::optional<int> state;
    bool balloon;
  } cases[] = {
      {E::StartBegun, kServiceStarting, false},   {E::StartSucceeded, kServiceRunning, true},
      {E::StartFailed, kServiceStopped, false},   {E::StopSucceeded, kServiceStopped, false},
      {E::StopFailed, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const ServiceEventEffect effect = EffectOfServiceEvent(c.event);
    EXPECT_EQ(effect.newState, c.state) << static_cast<int>(c.event);
    EXPECT_EQ(effect.showStartedBalloon, c.balloon) << static_cast<int>(c.event);
  }
}

}  // namespace
}  // namespace corvix
