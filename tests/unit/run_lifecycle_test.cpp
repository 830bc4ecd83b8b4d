#include "run_lifecycle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace corvix {
namespace {

using S = ConnectionState;

class RunLifecycle : public ::testing::Test {
 protected:
  void SetUp() override { table_->count = 3; }
  ConnectionRecord& Record(int index) { return table_->records[index]; }
  // A run as far as its daemon: claimed and given an exit event.
  RunId Launch(int index) {
    const Claim claim = ClaimFreshRun(*table_, index);
    EXPECT_EQ(claim.result, ClaimResult::Claimed);
    Record(index).exit_event = &eventStandIn_;
    return claim.run;
  }
  void EndDaemon(int index) { Record(index).exit_event = nullptr; }

  std::unique_ptr<ConnectionTable> table_ = std::make_unique<ConnectionTable>();
  int eventStandIn_ = 0;
};

TEST_F(RunLifecycle, BusyRecordIsNotStartedAgainUntilItsRunIsOver) {
  const RunId first = Launch(0);
  EXPECT_EQ(ClaimFreshRun(*table_, 0).result, ClaimResult::Busy);  // still Disconnected, but starting
  EXPECT_EQ(BeginMonitoring(Record(0), first), MonitorStart::Connecting);
  EXPECT_EQ(ClaimFreshRun(*table_, 0).result, ClaimResult::Busy);
  EndDaemon(0);
  EXPECT_EQ(EndRun(Record(0), first, 3, true), RunEnd::FailedToConnect);
  const Claim next = ClaimFreshRun(*table_, 0);
  EXPECT_EQ(next.result, ClaimResult::Claimed);
  EXPECT_NE(next.run, first);
}

TEST_F(RunLifecycle, OnlyOneOfManySimultaneousStartsIsAccepted) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> accepted{0};
    std::vector<std::thread> starters;
    for (int i = 0; i < 4; ++i) {
      starters.emplace_back([&] {
        if (ClaimFreshRun(*table_, 1).result == ClaimResult::Claimed) ++accepted;
      });
    }
    for (auto& starter : starters) starter.join();
    EXPECT_EQ(accepted.load(), 1);
    ReleaseRun(Record(1), Record(1).run);
  }
}

TEST_F(RunLifecycle, OlderDaemonRefusesASecondConnectionEvenBeforeTheFirstIsConnecting) {
  table_->older_daemon = 1;
  const RunId first = Launch(0);
  EXPECT_EQ(ClaimFreshRun(*table_, 1).result, ClaimResult::OlderDaemonBusy);
  RequestStop(Record(0), S::Disconnecting);  // a Disconnecting record does not block
  EXPECT_EQ(ClaimFreshRun(*table_, 1).result, ClaimResult::Claimed);
  (void)first;
}

TEST_F(RunLifecycle, OlderDaemonCountsSuspendedRecordsAsActive) {
  table_->older_daemon = 1;
  Record(2).state = S::Suspended;
  EXPECT_EQ(ClaimFreshRun(*table_, 0).result, ClaimResult::OlderDaemonBusy);
  table_->older_daemon = 0;
  EXPECT_EQ(ClaimFreshRun(*table_, 0).result, ClaimResult::Claimed);
}

TEST_F(RunLifecycle, ReachingConnectedDropsARestartLeftByAnAuthenticationFailure) {
  const RunId run = Launch(0);
  BeginMonitoring(Record(0), run);
  Record(0).auth_failed = 1;
  Record(0).failed_attempts = 1;
  Record(0).restart = true;  // the daemon retried by itself and came up
  EXPECT_TRUE(MarkRunConnected(Record(0), run, S::Connecting));
  EXPECT_FALSE(Record(0).restart.load());
  RequestStop(Record(0), S::Disconnecting);
  EndDaemon(0);
  EXPECT_EQ(EndRun(Record(0), run, 3, true), RunEnd::Closed);
  EXPECT_EQ(Record(0).state.load(), S::Disconnected);
  EXPECT_FALSE(IsBusy(Record(0)));
}

TEST_F(RunLifecycle, AStopDuringTheConnectScriptIsNotUndoneByTheConnectedLine) {
  const RunId run = Launch(0);
  BeginMonitoring(Record(0), run);
  RequestStop(Record(0), S::Disconnecting);
  EXPECT_FALSE(MarkRunConnected(Record(0), run, S::Connecting));
  EXPECT_FALSE(MoveRunState(Record(0), run, S::Connected, S::Reconnecting));
  EXPECT_EQ(Record(0).state.load(), S::Disconnecting);
}

TEST_F(RunLifecycle, AStopBeforeTheMonitorStartsEndsTheRunAtOnce) {
  const struct {
    S target;
    RunEnd end;
  } cases[] = {{S::Disconnecting, RunEnd::Closed}, {S::Suspending, RunEnd::Suspended}};
  for (const auto& c : cases) {
    const Claim claim = ClaimFreshRun(*table_, 0);
    ASSERT_EQ(claim.result, ClaimResult::Claimed);
    Record(0).restart = false;
    const StopRequest stop = RequestStop(Record(0), c.target);  // no exit event yet: nothing to signal
    EXPECT_FALSE(stop.hasExitEvent);
    EXPECT_EQ(BeginMonitoring(Record(0), claim.run), MonitorStart::EndAtOnce);
    EXPECT_EQ(Record(0).state.load(), c.target);
    EXPECT_EQ(EndRun(Record(0), claim.run, 3, true), c.end);
    Record(0).state = S::Disconnected;
  }
}

TEST_F(RunLifecycle, AStopOfAnEarlierRunDoesNotEndTheNextOne) {
  const RunId first = Launch(0);
  BeginMonitoring(Record(0), first);
  Record(0).restart = true;  // Reconnect: restart, then stop
  RequestStop(Record(0), S::Disconnecting);
  EndDaemon(0);
  ASSERT_EQ(EndRun(Record(0), first, 3, true), RunEnd::Restart);
  EXPECT_TRUE(IsBusy(Record(0)));  // held across the two runs
  EXPECT_EQ(ClaimFreshRun(*table_, 0).result, ClaimResult::Busy);
  const Claim next = ClaimNextRun(*table_, 0);
  ASSERT_EQ(next.result, ClaimResult::Claimed);
  EXPECT_EQ(BeginMonitoring(Record(0), next.run), MonitorStart::Connecting);
}

TEST_F(RunLifecycle, AStopBetweenTheRunsOfARestartCancelsTheRestart) {
  const RunId first = Launch(0);
  BeginMonitoring(Record(0), first);
  Record(0).restart = true;
  RequestStop(Record(0), S::Disconnecting);
  EndDaemon(0);
  ASSERT_EQ(EndRun(Record(0), first, 3, true), RunEnd::Restart);
  RequestStop(Record(0), S::Disconnecting);
  EXPECT_EQ(ClaimNextRun(*table_, 0).result, ClaimResult::Cancelled);
  EXPECT_FALSE(IsBusy(Record(0)));
  EXPECT_TRUE(SettleFailedRun(Record(0), first));
  EXPECT_EQ(Record(0).state.load(), S::Disconnected);
}

// Disconnect, then Connect at once: the Connect is kept while the stop settles and carried out once, after
// the run's end. However many arrive, one start follows.
TEST_F(RunLifecycle, AConnectWhileTheRunIsStoppedIsKeptForItsEnd) {
  const RunId run = Launch(0);
  BeginMonitoring(Record(0), run);
  RequestStop(Record(0), S::Disconnecting);
  std::vector<std::thread> connects;
  for (int i = 0; i < 4; ++i) {
    connects.emplace_back([&] { EXPECT_EQ(ClaimFreshRun(*table_, 0).result, ClaimResult::Queued); });
  }
  for (auto& connect : connects) connect.join();
  EXPECT_FALSE(TakeConnectAfterStop(Record(0), run)) << "the run has not ended yet";
  EndDaemon(0);
  ASSERT_EQ(EndRun(Record(0), run, 3, true), RunEnd::Closed);
  EXPECT_TRUE(TakeConnectAfterStop(Record(0), run));
  EXPECT_FALSE(TakeConnectAfterStop(Record(0), run)) << "carried out once";
  EXPECT_EQ(ClaimFreshRun(*table_, 0).result, ClaimResult::Claimed);
}

// Only a stop keeps a Connect: a start in progress and a Reconnect (whose restart is the next run) do not,
// and a start that came first in another way drops the kept one.
TEST_F(RunLifecycle, NothingIsKeptWhereTheNextRunComesAnyway) {
  const RunId starting = Launch(0);
  EXPECT_EQ(ClaimFreshRun(*table_, 0).result, ClaimResult::Busy);
  BeginMonitoring(Record(0), starting);
  EXPECT_EQ(ClaimFreshRun(*table_, 0).result, ClaimResult::Busy) << "Connecting";
  Record(0).restart = true;
  RequestStop(Record(0), S::Disconnecting);
  EXPECT_EQ(ClaimFreshRun(*table_, 0).result, ClaimResult::Busy) << "a Reconnect's stop";
  EndDaemon(0);
  ASSERT_EQ(EndRun(Record(0), starting, 3, true), RunEnd::Restart);
  const Claim next = ClaimNextRun(*table_, 0);
  ASSERT_EQ(next.result, ClaimResult::Claimed);
  EXPECT_FALSE(TakeConnectAfterStop(Record(0), starting));

  Record(0).exit_event = &eventStandIn_;
  BeginMonitoring(Record(0), next.run);
  ASSERT_TRUE(MarkRunConnected(Record(0), next.run, S::Connecting));  // the restart is done
  RequestStop(Record(0), S::Disconnecting);
  EXPECT_EQ(ClaimFreshRun(*table_, 0).result, ClaimResult::Queued);
  EndDaemon(0);
  ASSERT_EQ(EndRun(Record(0), next.run, 3, true), RunEnd::Closed);
  const RunId newer = Launch(0);  // the user was quicker than the kept Connect
  EXPECT_FALSE(TakeConnectAfterStop(Record(0), next.run));
  EXPECT_FALSE(TakeConnectAfterStop(Record(0), newer));
}

TEST_F(RunLifecycle, NoRestartWhileTheProgramEnds) {
  const RunId run = Launch(0);
  BeginMonitoring(Record(0), run);
  Record(0).restart = true;
  RequestStop(Record(0), S::Disconnecting);
  EndDaemon(0);
  EXPECT_EQ(EndRun(Record(0), run, 3, false), RunEnd::Closed);
  EXPECT_FALSE(IsBusy(Record(0)));
}

TEST_F(RunLifecycle, TheEndOfAFailedRunDoesNotTouchANewerRun) {
  const RunId failed = Launch(0);
  BeginMonitoring(Record(0), failed);
  EndDaemon(0);
  ASSERT_EQ(EndRun(Record(0), failed, 3, true), RunEnd::FailedToConnect);
  EXPECT_EQ(Record(0).state.load(), S::Disconnecting);  // while the failure message is shown
  EXPECT_FALSE(Record(0).restart.load());
  // The user connects again before closing the message.
  const RunId newer = Launch(0);
  BeginMonitoring(Record(0), newer);
  EXPECT_FALSE(SettleFailedRun(Record(0), failed));
  EXPECT_EQ(Record(0).state.load(), S::Connecting);
  EXPECT_FALSE(IsCurrentRun(Record(0), failed));
  EXPECT_TRUE(IsCurrentRun(Record(0), newer));
}

TEST_F(RunLifecycle, EndRunSetsTheFieldsOfEachOutcome) {
  const struct {
    S state;
    bool authFailed;
    int failedAttempts;
    bool restart;
    RunEnd end;
    S after;
    int attemptsAfter;
    bool busyAfter;
  } cases[] = {
      {S::Connected, false, 0, false, RunEnd::Terminated, S::Disconnected, 0, false},
      {S::Connecting, true, 1, true, RunEnd::RetryAuthentication, S::Disconnecting, 1, false},
      {S::Connecting, true, 3, true, RunEnd::FailedToConnect, S::Disconnecting, 0, false},
      {S::Reconnecting, false, 0, false, RunEnd::FailedToReconnect, S::Disconnecting, 0, false},
      {S::Disconnecting, false, 2, true, RunEnd::Restart, S::Disconnected, 0, true},
      {S::Disconnecting, false, 2, false, RunEnd::Closed, S::Disconnected, 0, false},
      {S::Suspending, false, 1, true, RunEnd::Suspended, S::Suspended, 0, false},
  };
  for (const auto& c : cases) {
    ConnectionRecord& record = Record(0);
    const RunId run = Launch(0);
    record.state = c.state;
    record.auth_failed = c.authFailed ? 1 : 0;
    record.failed_attempts = c.failedAttempts;
    record.restart = c.restart;
    EndDaemon(0);
    EXPECT_EQ(EndRun(record, run, 3, true), c.end) << static_cast<int>(c.state);
    EXPECT_EQ(record.state.load(), c.after) << static_cast<int>(c.state);
    EXPECT_EQ(record.failed_attempts.load(), c.attemptsAfter) << static_cast<int>(c.state);
    EXPECT_EQ(IsBusy(record), c.busyAfter) << static_cast<int>(c.state);
    ReleaseRun(record, run);
  }
}

// However many Disconnects arrive, and from however many threads, one of them takes the run's disconnect
// step; the next run has a step of its own.
TEST_F(RunLifecycle, OneDisconnectStepPerRun) {
  for (int round = 0; round < 50; ++round) {
    const RunId run = Launch(0);
    BeginMonitoring(Record(0), run);
    std::atomic<int> steps{0};
    std::vector<std::thread> stoppers;
    for (int i = 0; i < 4; ++i) {
      stoppers.emplace_back([&] {
        const StopRequest stop = RequestStop(Record(0), S::Disconnecting);
        EXPECT_TRUE(stop.hasExitEvent);
        if (stop.takesDisconnectStep) ++steps;
      });
    }
    for (auto& stopper : stoppers) stopper.join();
    EXPECT_EQ(steps.load(), 1);
    EndDaemon(0);
    ASSERT_EQ(EndRun(Record(0), run, 3, true), RunEnd::Closed);
  }
}

TEST_F(RunLifecycle, ASuspendLeavesTheDisconnectStepToTheStopThatFollows) {
  const RunId run = Launch(0);
  BeginMonitoring(Record(0), run);
  ASSERT_TRUE(MarkRunConnected(Record(0), run, S::Connecting));
  EXPECT_FALSE(RequestStop(Record(0), S::Suspending).takesDisconnectStep);
  EXPECT_TRUE(RequestStop(Record(0), S::Disconnecting).takesDisconnectStep);
  EXPECT_FALSE(RequestStop(Record(0), S::Disconnecting).takesDisconnectStep);
}

TEST_F(RunLifecycle, AStopWithoutADaemonTakesNoDisconnectStep) {
  const Claim claim = ClaimFreshRun(*table_, 0);  // starting: no exit event yet
  ASSERT_EQ(claim.result, ClaimResult::Claimed);
  EXPECT_FALSE(RequestStop(Record(0), S::Disconnecting).takesDisconnectStep);
}

// A stop or suspend that came while a start waited on its question or script found no daemon to end; when the
// start then ends without one, nothing else would move the record on.
TEST_F(RunLifecycle, AStartThatEndsWithoutADaemonSettlesAStopThatCameMeanwhile) {
  const struct {
    S target;
    bool restart;
  } cases[] = {{S::Disconnecting, false}, {S::Disconnecting, true}, {S::Suspending, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.target) << (c.restart ? " restart" : ""));
    const Claim claim = ClaimFreshRun(*table_, 0);
    ASSERT_EQ(claim.result, ClaimResult::Claimed);
    EXPECT_TRUE(IsStarting(Record(0)));
    Record(0).restart = c.restart;
    RequestStop(Record(0), c.target);
    EXPECT_FALSE(IsStarting(Record(0)));  // already stopped: a second stop changes nothing
    ReleaseFailedStart(Record(0), claim.run);
    EXPECT_EQ(Record(0).state.load(), S::Disconnected);
    EXPECT_FALSE(Record(0).restart.load());
    EXPECT_FALSE(IsBusy(Record(0)));
    const Claim next = ClaimFreshRun(*table_, 0);
    ASSERT_EQ(next.result, ClaimResult::Claimed);
    ReleaseFailedStart(Record(0), next.run);
  }
}

// Starting: claimed and without a daemon yet, including a restart between its two runs.
TEST_F(RunLifecycle, IsStartingOnlyUntilTheDaemonIsThere) {
  EXPECT_FALSE(IsStarting(Record(0)));
  const RunId run = Launch(0);
  EXPECT_FALSE(IsStarting(Record(0)));
  BeginMonitoring(Record(0), run);
  Record(0).restart = true;
  RequestStop(Record(0), S::Disconnecting);
  EndDaemon(0);
  ASSERT_EQ(EndRun(Record(0), run, 3, true), RunEnd::Restart);
  EXPECT_TRUE(IsStarting(Record(0)));
  const Claim next = ClaimNextRun(*table_, 0);
  ASSERT_EQ(next.result, ClaimResult::Claimed);
  EXPECT_TRUE(IsStarting(Record(0)));
  ReleaseFailedStart(Record(0), next.run + 1);  // another run's end leaves this start alone
  EXPECT_TRUE(IsStarting(Record(0)));
}

// Nothing runs, so nothing would ever move a record left Disconnecting or Suspending on.
TEST_F(RunLifecycle, AStopOrSuspendOfAnIdleRecordLeavesItSettled) {
  const struct {
    S before;
    S target;
    S after;
    bool endedSuspension;
  } cases[] = {
      {S::Disconnected, S::Disconnecting, S::Disconnected, false},
      {S::Disconnected, S::Suspending, S::Disconnected, false},
      {S::Suspended, S::Disconnecting, S::Disconnected, true},
      {S::Suspended, S::Suspending, S::Suspended, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.before) << " -> " << static_cast<int>(c.target));
    if (c.before == S::Suspended) {
      // A connected run that a suspend ended.
      const RunId run = Launch(0);
      BeginMonitoring(Record(0), run);
      ASSERT_TRUE(MarkRunConnected(Record(0), run, S::Connecting));
      RequestStop(Record(0), S::Suspending);
      EndDaemon(0);
      ASSERT_EQ(EndRun(Record(0), run, 3, true), RunEnd::Suspended);
    }
    const StopRequest stop = RequestStop(Record(0), c.target);
    EXPECT_FALSE(stop.hasExitEvent || stop.takesDisconnectStep);
    EXPECT_EQ(stop.endedSuspension, c.endedSuspension);
    EXPECT_EQ(Record(0).state.load(), c.after);
    EXPECT_EQ(Record(0).restart.load(), c.after == S::Suspended) << "a resume would bring it back";
    const Claim claim = ClaimFreshRun(*table_, 0);
    EXPECT_EQ(claim.result, ClaimResult::Claimed);
    ReleaseRun(Record(0), claim.run);
    Record(0).state = S::Disconnected;
  }
}

// The connect step adds its routes and timers only for the record's current run that goes on.
TEST_F(RunLifecycle, ARunGoesOnUntilItIsStoppedOrOver) {
  const RunId run = Launch(0);
  EXPECT_FALSE(RunGoesOn(Record(0), run));  // not monitored yet: still Disconnected
  BeginMonitoring(Record(0), run);
  EXPECT_TRUE(RunGoesOn(Record(0), run));
  EXPECT_FALSE(RunGoesOn(Record(0), run + 1));
  ASSERT_TRUE(MarkRunConnected(Record(0), run, S::Connecting));
  EXPECT_TRUE(RunGoesOn(Record(0), run));
  RequestStop(Record(0), S::Suspending);
  EXPECT_FALSE(RunGoesOn(Record(0), run));

  const RunId other = Launch(1);
  BeginMonitoring(Record(1), other);
  RequestStop(Record(1), S::Disconnecting);
  EXPECT_FALSE(RunGoesOn(Record(1), other));
  EndDaemon(1);
  EndRun(Record(1), other, 3, true);
  EXPECT_FALSE(RunGoesOn(Record(1), other));
}

// A rescan waits while any record is busy: a start's question, a run, the gap between a restart's runs.
TEST_F(RunLifecycle, AnyRecordBusyCoversStartsRunsAndRestarts) {
  EXPECT_FALSE(AnyRecordBusy(*table_));
  const RunId run = Launch(2);
  EXPECT_TRUE(AnyRecordBusy(*table_));  // starting, still Disconnected
  BeginMonitoring(Record(2), run);
  Record(2).restart = true;
  RequestStop(Record(2), S::Disconnecting);
  EndDaemon(2);
  ASSERT_EQ(EndRun(Record(2), run, 3, true), RunEnd::Restart);
  EXPECT_EQ(Record(2).state.load(), S::Disconnected);
  EXPECT_TRUE(AnyRecordBusy(*table_));  // between the two runs
  ReleaseRun(Record(2), run);
  EXPECT_FALSE(AnyRecordBusy(*table_));
  table_->count = 2;
  Launch(2);
  EXPECT_FALSE(AnyRecordBusy(*table_));  // past the configurations found
}

}  // namespace
}  // namespace corvix
