/*
 * Moves a connection record through its runs. A claim marks the record busy and gives out a new
 * run number, BeginMonitoring enters Connecting, the state functions follow the tunnel, and EndRun
 * brings the run to rest or keeps it claimed for ClaimNextRun. Functions that take a run number
 * compare it with the record's, so a thread left over from an older run changes nothing. Changes
 * are made under the record's runLock; claims take the table's startLock first, and no two
 * runLocks are held together.
 */
#include "run_lifecycle.h"

#include <mutex>
#include <utility>

namespace corvix {

namespace {

using Lock = std::lock_guard<std::mutex>;

// Another record that keeps an older daemon from starting a second connection. A record between start
// and monitor is still Disconnected, so being busy counts as active too; Disconnecting never blocks.
bool BlocksOlderDaemon(ConnectionRecord& other) {
  Lock lock(other.runLock);
  const ConnectionState state = other.state.load();
  if (state == ConnectionState::Disconnecting) return false;
  return state != ConnectionState::Disconnected || other.busy;
}

// Matters only while older_daemon is 1. The record's own index is skipped, as it may still be busy
// from the run that has just ended.
bool AnotherRecordBlocks(ConnectionTable& table, int index) {
  if (table.older_daemon.load() != 1) return false;
  const int count = table.count.load();
  for (int i = 0; i < count; ++i) {
    if (i != index && BlocksOlderDaemon(table.records[i])) return true;
  }
  return false;
}

}  // namespace

Claim ClaimFreshRun(ConnectionTable& table, int index) {
  ConnectionRecord& record = table.records[index];
  // Held over both the look at the other records and the claim. Without it, two records starting
  // together could each find the other idle and both go ahead.
  Lock start(table.startLock);
  {
    Lock lock(record.runLock);
    if (record.busy) {
      // A Disconnect followed by a Connect: the Connect waits for the stop instead of getting lost. A
      // restart already brings the next run.
      const bool stopping = record.state.load() == ConnectionState::Disconnecting && !record.restart.load();
      if (!stopping) return {ClaimResult::Busy, 0};
      record.connectAfterStop = true;
      return {ClaimResult::Queued, 0};
    }
  }
  // The runLock is released for this check, which locks other records. The record cannot be
  // claimed meanwhile, because both functions that set busy hold startLock.
  if (AnotherRecordBlocks(table, index)) return {ClaimResult::OlderDaemonBusy, 0};
  Lock lock(record.runLock);
  record.busy = true;
  record.connectAfterStop = false;
  return {ClaimResult::Claimed, ++record.run};
}

bool TakeConnectAfterStop(ConnectionRecord& record, RunId run) {
  Lock lock(record.runLock);
  // A newer run's claim has dropped it already; a record not yet at rest keeps it for its settling.
  if (record.run != run || record.busy || record.state.load() != ConnectionState::Disconnected) return false;
  // exchange clears the wish while reading it, so one queued Connect starts one run.
  return std::exchange(record.connectAfterStop, false);
}

Claim ClaimNextRun(ConnectionTable& table, int index) {
  ConnectionRecord& record = table.records[index];
  Lock start(table.startLock);
  // Worked out before this record's runLock is taken, so that it is not held while other records
  // are locked.
  const bool blocked = AnotherRecordBlocks(table, index);
  Lock lock(record.runLock);
  // The ended run left the record Disconnected; anything else means a stop came between the runs.
  if (record.state.load() != ConnectionState::Disconnected) {
    // EndRun left busy set for the restart. Both refusals must clear it, or the record would stay
    // claimed with no run.
    record.busy = false;
    return {ClaimResult::Cancelled, 0};
  }
  if (blocked) {
    record.busy = false;
    return {ClaimResult::OlderDaemonBusy, 0};
  }
  record.busy = true;
  record.connectAfterStop = false;
  return {ClaimResult::Claimed, ++record.run};
}

void ReleaseRun(ConnectionRecord& record, RunId run) {
  Lock lock(record.runLock);
  // A late release from an older run must not free a record that a newer run has claimed.
  if (record.run == run) record.busy = false;
}

void ReleaseFailedStart(ConnectionRecord& record, RunId run) {
  Lock lock(record.runLock);
  if (record.run != run) return;
  record.busy = false;
  const ConnectionState state = record.state.load();
  // A stop requested during the start has already changed the state. The failed run will not
  // settle it, so it goes back to Disconnected here, and the restart set by a suspend is dropped.
  if (state == ConnectionState::Disconnecting || state == ConnectionState::Suspending) {
    record.state = ConnectionState::Disconnected;
    record.restart = false;
  }
}

bool IsStarting(ConnectionRecord& record) {
  Lock lock(record.runLock);
  // Covers the gap in which a run is claimed but has no exit event yet and still reads as
  // Disconnected.
  return record.busy && record.exit_event.load() == nullptr && record.state.load() == ConnectionState::Disconnected;
}

bool IsCurrentRun(ConnectionRecord& record, RunId run) {
  Lock lock(record.runLock);
  return record.run == run;
}

bool IsBusy(ConnectionRecord& record) {
  Lock lock(record.runLock);
  return record.busy;
}

// Records are locked one after another, so the answer is a snapshot and may be out of date on
// return.
bool AnyRecordBusy(ConnectionTable& table) {
  const int count = table.count.load();
  for (int i = 0; i < count; ++i) {
    if (IsBusy(table.records[i])) return true;
  }
  return false;
}

StopRequest RequestStop(ConnectionRecord& record, ConnectionState target) {
  Lock lock(record.runLock);
  // A record with nothing running has nothing to stop: marked Disconnecting, nothing would ever settle it.
  const ConnectionState state = record.state.load();
  if (!record.busy && record.exit_event.load() == nullptr &&
      (state == ConnectionState::Disconnected || state == ConnectionState::Suspended)) {
    StopRequest request{record.run, false, false};
    // A disconnect ends a suspension directly, since no run is left to do it; a suspend request
    // leaves a resting record as it is.
    if (state == ConnectionState::Suspended && target == ConnectionState::Disconnecting) {
      record.state = ConnectionState::Disconnected;
      record.restart = false;
      request.endedSuspension = true;
    }
    return request;
  }
  record.state = target;
  if (target == ConnectionState::Suspending) record.restart = true;
  // Remembers the stop for a run whose monitor has not begun. BeginMonitoring looks at this
  // number, because the state alone would be overwritten with Connecting.
  if (record.busy) record.stopRun = record.run;
  StopRequest request{record.run, record.exit_event.load() != nullptr, false};
  // stoppedRun hands the disconnect step of a run to one caller: a second Disconnect finds the
  // number already stored. A suspend does not take the step.
  if (request.hasExitEvent && target == ConnectionState::Disconnecting && record.stoppedRun != record.run) {
    record.stoppedRun = record.run;
    request.takesDisconnectStep = true;
  }
  return request;
}

bool RunGoesOn(ConnectionRecord& record, RunId run) {
  Lock lock(record.runLock);
  const ConnectionState state = record.state.load();
  const bool going = state == ConnectionState::Connecting || state == ConnectionState::Connected ||
                     state == ConnectionState::Reconnecting;
  // The stoppedRun test adds to the state test: once a caller has taken the disconnect step, the
  // run no longer counts as going on.
  return record.run == run && record.busy && going && record.stoppedRun != run;
}

MonitorStart BeginMonitoring(ConnectionRecord& record, RunId run, bool programEnding) {
  Lock lock(record.runLock);
  record.auth_failed = 0;
  // Checked under the same lock that sets Connecting, so a stop comes either before, and is seen
  // here, or after, and replaces Connecting.
  if (record.stopRun == run || programEnding) return MonitorStart::EndAtOnce;
  record.state = ConnectionState::Connecting;
  return MonitorStart::Connecting;
}

bool MoveRunState(ConnectionRecord& record, RunId run, ConnectionState from, ConnectionState to) {
  Lock lock(record.runLock);
  // The expected state is compared under the lock, so a stop that has just set Disconnecting is
  // not overwritten by a late tunnel event.
  if (record.run != run || record.state.load() != from) return false;
  record.state = to;
  return true;
}

bool MarkRunConnected(ConnectionRecord& record, RunId run, ConnectionState from) {
  Lock lock(record.runLock);
  if (record.run != run || record.state.load() != from) return false;
  record.state = ConnectionState::Connected;
  // Reaching Connected fulfils a pending restart; left set, it would still be passed to
  // DecideRunEnd when this run ends.
  record.restart = false;
  return true;
}

RunEnd EndRun(ConnectionRecord& record, RunId run, int allowedAttempts, bool restartAllowed) {
  Lock lock(record.runLock);
  if (record.run != run) return RunEnd::Nothing;
  RunEnd end = DecideRunEnd(record.state.load(), record.auth_failed.load() != 0, record.failed_attempts.load(),
                            allowedAttempts, record.restart.load());
  // Turned into Closed before the switch, so that busy is released below and no caller is told to
  // claim a next run.
  if (end == RunEnd::Restart && !restartAllowed) end = RunEnd::Closed;
  switch (end) {
    case RunEnd::Terminated:
    case RunEnd::Restart:
    case RunEnd::Closed:
      record.failed_attempts = 0;
      record.state = ConnectionState::Disconnected;
      break;
    case RunEnd::RetryAuthentication:
      // failed_attempts is kept here, unlike in the other endings, so that failures add up across
      // the retries until the allowed number is reached.
      record.state = ConnectionState::Disconnecting;
      break;
    case RunEnd::FailedToConnect:
    case RunEnd::FailedToReconnect:
      // Disconnecting while its message is shown; no restart is left behind for a later start.
      record.state = ConnectionState::Disconnecting;
      record.failed_attempts = 0;
      record.restart = false;
      break;
    case RunEnd::Suspended:
      record.failed_attempts = 0;
      record.state = ConnectionState::Suspended;
      break;
    case RunEnd::Nothing:
      break;
  }
  // A restart stays busy so that no fresh Connect slips in between the runs. The caller must go on
  // to ClaimNextRun or release the run.
  if (end != RunEnd::Restart) record.busy = false;
  return end;
}

bool SettleFailedRun(ConnectionRecord& record, RunId run) {
  Lock lock(record.runLock);
  // EndRun has cleared busy but left Disconnecting for failures and retries; this is the step to
  // Disconnected. If a new run was claimed meanwhile, the number differs and its state is left
  // alone.
  if (record.run != run || record.busy || record.state.load() != ConnectionState::Disconnecting) return false;
  record.state = ConnectionState::Disconnected;
  return true;
}

// Needs a failure in the current run as well as the count: with three attempts allowed, a third
// failure gives true and a second false.
bool AttemptsUsedUp(const ConnectionRecord& record, int allowedAttempts) {
  return record.auth_failed.load() != 0 && record.failed_attempts.load() >= allowedAttempts;
}

}  // namespace corvix
