#include "output_rules.h"

#include <algorithm>
#include <array>

#include "text.h"

namespace corvix {

namespace {

constexpr std::array<std::string_view, 5> kAuthenticationFailures = {
    "TLS Error: Need PEM pass phrase for private key",
    "EVP_DecryptFinal:bad decrypt",
    "PKCS12_parse:mac verify failure",
    "Received AUTH_FAILED control message",
    "Auth username is empty",
};

constexpr std::string_view kAssignedIpText = "Notified TAP-Win32 driver to set a DHCP IP";
// The daemon prints "<text>/netmask of <address>/...": the address sits this far from the text's start.
constexpr std::size_t kAssignedIpOffset = 54;
constexpr std::size_t kAssignedIpCapacity = 15;

bool IsAuthenticationFailure(std::string_view line) {
  return std::any_of(kAuthenticationFailures.begin(), kAuthenticationFailures.end(),
                     [line](std::string_view text) { return Contains(line, text); });
}

bool IsStillConnecting(ConnectionState state) {
  return state == ConnectionState::Connecting || state == ConnectionState::Reconnecting;
}

}  // namespace

ConnectingLineVerdict ReadConnectingLine(std::string_view line, std::string_view connectedMarker) {
  ConnectingLineVerdict verdict;
  verdict.connected = Contains(line, connectedMarker);
  verdict.authenticationFailure = IsAuthenticationFailure(line);
  verdict.certificateExpired = Contains(line, "error=certificate has expired");
  verdict.certificateNotYetValid = Contains(line, "error=certificate is not yet valid");
  if (Contains(line, kAssignedIpText)) verdict.assignedIp = ExtractAssignedIp(line);
  return verdict;
}

bool IsRouteAddLine(std::string_view line) { return Contains(line, "route ADD "); }

bool IsRestartingLine(std::string_view line) { return Contains(line, "process restarting"); }

std::string ExtractAssignedIp(std::string_view line) {
  const std::size_t textStart = line.find(kAssignedIpText);
  if (textStart == std::string_view::npos) return {};
  const std::size_t addressStart = textStart + kAssignedIpOffset;
  if (addressStart >= line.size()) return {};
  std::string_view address = line.substr(addressStart, kAssignedIpCapacity);
  return std::string(address.substr(0, address.find_first_of("/ ")));
}

RunEnd DecideRunEnd(ConnectionState state, bool authFailed, int failedAttempts, int allowedAttempts, bool restart) {
  if (IsStillConnecting(state)) {
    if (authFailed && failedAttempts < allowedAttempts) return RunEnd::RetryAuthentication;
    return state == ConnectionState::Connecting ? RunEnd::FailedToConnect : RunEnd::FailedToReconnect;
  }
  switch (state) {
    case ConnectionState::Connected:
      return RunEnd::Terminated;
    case ConnectionState::Disconnecting:
      return restart ? RunEnd::Restart : RunEnd::Closed;
    case ConnectionState::Suspending:
      return RunEnd::Suspended;
    default:
      return RunEnd::Nothing;
  }
}

}  // namespace corvix
