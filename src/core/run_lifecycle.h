#pragma once
// The transitions of a connection run that span several fields of its record. Each one takes the
// record's run lock, so a start, a stop, a restart and the end of a run cannot interleave (the rules
// are written at ConnectionRecord).
#include <cstdint>

#include "connection_table.h"
#include "output_rules.h"

namespace corvix {

using RunId = std::uint32_t;

enum class ClaimResult {
  Claimed,
  Busy,             // a start, run or restart of this record is in progress
  OlderDaemonBusy,  // the older daemon runs one connection at a time (message 1203)
  Cancelled,        // a restart whose record was stopped between the two runs
  Queued,           // the record's run is being stopped: the start follows once it has ended
};

struct Claim {
  ClaimResult result = ClaimResult::Busy;
  RunId run = 0;
};

// A start asked for by the user, start-up or a posted retry: refused while the record is busy, and kept
// for later while its run is being stopped (see TakeConnectAfterStop).
Claim ClaimFreshRun(ConnectionTable& table, int index);

// After the end of `run`: whether a start was kept while it was being stopped. Once only, and only when the
// record has come to rest (Disconnected and free); a restart or a newer run drops it.
bool TakeConnectAfterStop(ConnectionRecord& record, RunId run);

// The restart that follows the end of a run, by the thread that still holds the record.
Claim ClaimNextRun(ConnectionTable& table, int index);

// Gives the record free again when a start failed or a run is over.
void ReleaseRun(ConnectionRecord& record, RunId run);

// Gives the record free after a start that ended without a daemon. A stop or suspend that came while it
// was starting had nothing to end and nothing else will settle the record: it is Disconnected.
void ReleaseFailedStart(ConnectionRecord& record, RunId run);

// True while a start of the record is in progress and has no daemon yet: a fresh start, or a restart
// between its two runs.
bool IsStarting(ConnectionRecord& record);

bool IsCurrentRun(ConnectionRecord& record, RunId run);

// True while a start, run or restart is in progress.
bool IsBusy(ConnectionRecord& record);

// True while any of the first `count` records is busy: a rescan then waits, as a start still reads the texts.
bool AnyRecordBusy(ConnectionTable& table);

// What a stop or suspend found. The caller signals the exit event only when there is one.
struct StopRequest {
  RunId run = 0;
  bool hasExitEvent = false;
  // The first stop of this run: only it takes the disconnect step (script, exclude routes, timers), however
  // many Disconnects arrive.
  bool takesDisconnectStep = false;
  // A stop of a suspended record with nothing running: it is Disconnected now, and its window of the
  // suspended run is left for the caller to close.
  bool endedSuspension = false;
};

// Moves the record to Disconnecting (a stop) or Suspending with `restart` set (a suspend), and remembers
// that the record's run was asked to end. A record with nothing running is left as it is, except that a
// stop ends a suspension: the record becomes Disconnected and will not come back on resume.
StopRequest RequestStop(ConnectionRecord& record, ConnectionState target);

// The run is the record's current one, still going and not asked to stop: its connect step may add its
// effects (exclude routes, timers). Checked again by the disconnect step's order (see scripts.cpp).
bool RunGoesOn(ConnectionRecord& record, RunId run);

enum class MonitorStart {
  Connecting,  // the run goes on: the record is now Connecting
  EndAtOnce,   // a stop or suspend arrived while the run was starting: its daemon must be told to exit
};

// The first step of a run's output monitor. While the program ends (`programEnding`) no run goes on.
MonitorStart BeginMonitoring(ConnectionRecord& record, RunId run, bool programEnding = false);

// Moves the state from `from` to `to` for `run` only, and only if nobody changed it meanwhile.
bool MoveRunState(ConnectionRecord& record, RunId run, ConnectionState from, ConnectionState to);

// The tunnel of `run` is up (from Connecting or Reconnecting): Connected, and a restart that an earlier
// authentication failure asked for is dropped, so a later Disconnect really disconnects.
bool MarkRunConnected(ConnectionRecord& record, RunId run, ConnectionState from);

// The daemon's output of `run` has ended: decides what follows and sets the fields it implies. The record
// is given free for every outcome except Restart, which keeps it for the next run. Without
// `restartAllowed` (the program is ending) a restart becomes Closed.
RunEnd EndRun(ConnectionRecord& record, RunId run, int allowedAttempts, bool restartAllowed);

// The run's refused answers have used up its attempts: the daemon is not to try again within the run.
bool AttemptsUsedUp(const ConnectionRecord& record, int allowedAttempts);

// After the failure message of a run that failed to (re)connect: Disconnected, unless a newer run has
// started meanwhile. True when the record was settled.
bool SettleFailedRun(ConnectionRecord& record, RunId run);

}  // namespace corvix
