#pragma once
// What the connection engine recognises in the daemon's output lines, and what follows the end of a run.
#include <optional>
#include <string>
#include <string_view>

#include "connection_table.h"

namespace corvix {

// Tests made on a line while Connecting or Reconnecting (the connected test only differs in its reaction).
struct ConnectingLineVerdict {
  bool connected = false;               // holds the connected marker
  bool authenticationFailure = false;   // one of the failure texts, counted once per line
  bool certificateExpired = false;
  bool certificateNotYetValid = false;
  std::optional<std::string> assignedIp;  // set when the line announces the DHCP address (may be empty)
};

ConnectingLineVerdict ReadConnectingLine(std::string_view line, std::string_view connectedMarker);

bool IsRouteAddLine(std::string_view line);     // "route ADD "
bool IsRestartingLine(std::string_view line);   // "process restarting"

// The address 54 characters after the start of "Notified TAP-Win32 driver to set a DHCP IP": at most
// 15 characters, cut at the first "/" or blank; empty when the line ends before it.
std::string ExtractAssignedIp(std::string_view line);

// What the monitor does once the daemon's output has ended, decided from the record's state.
enum class RunEnd {
  Terminated,         // was Connected: message 1229
  RetryAuthentication,  // failed on authentication with attempts left: post connect command
  FailedToConnect,    // message 1231
  FailedToReconnect,  // message 1233
  Restart,            // was Disconnecting with restart set
  Closed,             // was Disconnecting
  Suspended,          // was Suspending
  Nothing,            // was Disconnected or Suspended
};

RunEnd DecideRunEnd(ConnectionState state, bool authFailed, int failedAttempts, int allowedAttempts,
                    bool restart);

}  // namespace corvix
