#pragma once
// What the connection engine recognises in the daemon's output lines, and what follows the end of a run.
#include <optional>
#include <string>
#include <string_view>

#include "connection_table.h"
#include "line_texts.h"

namespace corvix {

// Tests made on a line while Connecting or Reconnecting (the connected test only differs in its reaction).
struct ConnectingLineVerdict {
  bool connected = false;              // holds the connected marker
  bool authenticationFailure = false;  // one of the failure texts, counted once per line
  bool keyPasswordReason = false;      // the TLS library's own reason for a wrong pass phrase
  bool keyPasswordSummary = false;     // the daemon's own word that the key did not open
  bool passwordSummary = false;        // the daemon restarts its sign-in after a refused password
  bool challenge = false;              // the server asks a question (CRV1): no failure, a step of sign-in
  bool signInRestarts = false;         // the daemon restarts after a refusal, to read its secrets again
  bool certificateExpired = false;
  bool certificateNotYetValid = false;
  std::optional<std::string> assignedIp;  // set when the line announces the DHCP address (may be empty)
};

ConnectingLineVerdict ReadConnectingLine(std::string_view line, std::string_view connectedMarker);
// The same with the line's texts already found.
ConnectingLineVerdict ReadConnectingLine(std::string_view line, std::string_view connectedMarker,
                                         const LineTexts& found);

// The failures of one run. A wrong answer is one failure, though a daemon names it on several lines: the TLS
// library's reason, then its own summary, then the restart it makes when it asks again in the same run.
// Every answered prompt begins a new attempt (`attempt` counts them), and so does every such restart: a
// secret the daemon reads again from a file comes without a prompt, and each refusal of it counts.
class AuthenticationFailureTally {
 public:
  // True when the line adds a failure to the record's count.
  bool Count(const ConnectingLineVerdict& verdict, unsigned attempt = 0);

 private:
  unsigned attempt_ = 0;
  bool keyCounted_ = false;
  bool passwordCounted_ = false;
  bool challenged_ = false;
  bool restarted_ = false;  // the last line restarted the sign-in: the next one belongs to a new attempt
};

bool IsRouteAddLine(std::string_view line);    // "route ADD "
bool IsRestartingLine(std::string_view line);  // "process restarting"

// The address 12 characters after the end of "Notified TAP-Win32 driver to set a DHCP IP" (or of the
// "TAP-Windows" form of that text): at most 15 characters, cut at the first "/" or blank; empty when the
// line ends before it.
std::string ExtractAssignedIp(std::string_view line);

// What the monitor does once the daemon's output has ended, decided from the record's state.
enum class RunEnd {
  Terminated,           // was Connected: message 1229
  RetryAuthentication,  // failed on authentication with attempts left: post connect command
  FailedToConnect,      // message 1231
  FailedToReconnect,    // message 1233
  Restart,              // was Disconnecting with restart set
  Closed,               // was Disconnecting
  Suspended,            // was Suspending
  Nothing,              // was Disconnected or Suspended
};

RunEnd DecideRunEnd(ConnectionState state, bool authFailed, int failedAttempts, int allowedAttempts, bool restart);

}  // namespace corvix
