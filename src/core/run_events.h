#pragma once
// What a line of a run's output means for its record: the events the output monitor reads from it, and
// what follows from each event in the record's state. The monitor carries the actions out.
#include <array>
#include <cstddef>

#include "connection_table.h"
#include "output_rules.h"

namespace corvix {

enum class RunEvent {
  TunnelUp,                // the connected marker
  Restarting,              // the daemon restarts its tunnel
  AuthenticationFailed,    // a failure the run's tally counts
  CertificateExpired,      // the daemon refused an expired certificate
  CertificateNotYetValid,  // ... or one not valid yet
  AddressAssigned,         // the tunnel's address
};

enum class RunAction {
  None,               // the event means nothing in this state
  ConnectStep,        // the first tunnel of a run: connect step, then Connected
  Reconnected,        // Connected again after the daemon restarted its tunnel
  EnterReconnecting,  // Connected -> Reconnecting
  CountFailure,       // one more failed attempt; the run restarts once it ends
  StopExpired,        // stop the run, then tell why (message 1225)
  StopNotYetValid,    // stop the run, then tell why (message 1226)
  KeepAddress,        // remember the tunnel's address for the balloon and tooltip
};

RunAction NextAction(ConnectionState state, RunEvent event);

// The events of one line, in the order they are carried out. No heap: one is read for every line.
struct LineEvents {
  std::array<RunEvent, 6> items{};
  std::size_t count = 0;
  void Add(RunEvent event) { items[count++] = event; }
  const RunEvent* begin() const { return items.data(); }
  const RunEvent* end() const { return items.data() + count; }
};

// How a Connecting or Reconnecting run reads a line; `countedFailure` is its tally's verdict on the line.
LineEvents ActiveLineEvents(const ConnectingLineVerdict& verdict, bool countedFailure);

}  // namespace corvix
