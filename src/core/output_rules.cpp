#include "output_rules.h"

#include <algorithm>
#include <array>

#include "text.h"

namespace corvix {

namespace {

// What older daemons print when the private key's pass phrase is wrong or missing.
constexpr std::array<std::string_view, 3> kKeyPasswordReasons = {
    "TLS Error: Need PEM pass phrase for private key",
    "EVP_DecryptFinal:bad decrypt",
    "PKCS12_parse:mac verify failure",
};

// Today's daemon ends a wrong pass phrase with this, whichever TLS library gave its reason before.
constexpr std::string_view kKeyPasswordSummary = "private key password verification failed";

constexpr std::array<std::string_view, 3> kOtherFailures = {
    "Received AUTH_FAILED control message",
    // Any form of the control message: "AUTH_FAILED" alone or with ",<reason>" after it.
    "Received control message: AUTH_FAILED",
    "Auth username is empty",
};

// Older daemons and OpenSSL name the end of validity one way, mbed TLS another.
constexpr std::array<std::string_view, 2> kCertificateExpired = {
    "error=certificate has expired",
    "The certificate validity has expired",
};
constexpr std::array<std::string_view, 2> kCertificateNotYetValid = {
    "error=certificate is not yet valid",
    "The certificate validity starts in the future",
};

// The daemon prints "<text>/netmask of <address>/...": the address starts this far after the text's end.
constexpr std::array<std::string_view, 2> kAssignedIpTexts = {
    "Notified TAP-Win32 driver to set a DHCP IP",
    "Notified TAP-Windows driver to set a DHCP IP",
};
constexpr std::size_t kAssignedIpDistance = 12;
constexpr std::size_t kAssignedIpCapacity = 15;

template <std::size_t N>
bool ContainsAny(std::string_view line, const std::array<std::string_view, N>& texts) {
  return std::any_of(texts.begin(), texts.end(), [line](std::string_view text) { return Contains(line, text); });
}

bool IsStillConnecting(ConnectionState state) {
  return state == ConnectionState::Connecting || state == ConnectionState::Reconnecting;
}

}  // namespace

ConnectingLineVerdict ReadConnectingLine(std::string_view line, std::string_view connectedMarker) {
  ConnectingLineVerdict verdict;
  verdict.connected = Contains(line, connectedMarker);
  verdict.keyPasswordReason = ContainsAny(line, kKeyPasswordReasons);
  verdict.keyPasswordSummary = Contains(line, kKeyPasswordSummary);
  verdict.authenticationFailure =
      verdict.keyPasswordReason || verdict.keyPasswordSummary || ContainsAny(line, kOtherFailures);
  verdict.certificateExpired = ContainsAny(line, kCertificateExpired);
  verdict.certificateNotYetValid = ContainsAny(line, kCertificateNotYetValid);
  if (ContainsAny(line, kAssignedIpTexts)) verdict.assignedIp = ExtractAssignedIp(line);
  return verdict;
}

bool AuthenticationFailureTally::Count(const ConnectingLineVerdict& verdict) {
  if (!verdict.authenticationFailure) return false;
  const bool repeatsCountedReason = verdict.keyPasswordSummary && !verdict.keyPasswordReason && keyReasonCounted_;
  if (verdict.keyPasswordReason) keyReasonCounted_ = true;
  return !repeatsCountedReason;
}

bool IsRouteAddLine(std::string_view line) { return Contains(line, "route ADD "); }

bool IsRestartingLine(std::string_view line) { return Contains(line, "process restarting"); }

std::string ExtractAssignedIp(std::string_view line) {
  std::size_t addressStart = std::string_view::npos;
  for (std::string_view text : kAssignedIpTexts) {
    const std::size_t textStart = line.find(text);
    if (textStart != std::string_view::npos) {
      addressStart = textStart + text.size() + kAssignedIpDistance;
      break;
    }
  }
  if (addressStart == std::string_view::npos) return {};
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
