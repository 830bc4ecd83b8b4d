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

// Today's daemon sums up a wrong pass phrase with these, whichever TLS library gave its reason before: the
// fatal error, or (when it asks again in the same run) the key it could not load and the restart.
constexpr std::array<std::string_view, 3> kKeyPasswordSummaries = {
    "private key password verification failed",
    "Cannot load private key file",
    "SIGUSR1[soft,private-key-password-failure]",
};

// A daemon that asks again in the same run restarts its sign-in after the server's refusal.
constexpr std::string_view kPasswordSummary = "SIGUSR1[soft,auth-failure]";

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
  verdict.keyPasswordSummary = ContainsAny(line, kKeyPasswordSummaries);
  verdict.passwordSummary = Contains(line, kPasswordSummary);
  verdict.challenge = Contains(line, "AUTH_FAILED,CRV1:");
  verdict.authenticationFailure = verdict.keyPasswordReason || verdict.keyPasswordSummary || verdict.passwordSummary ||
                                  (ContainsAny(line, kOtherFailures) && !verdict.challenge);
  verdict.certificateExpired = ContainsAny(line, kCertificateExpired);
  verdict.certificateNotYetValid = ContainsAny(line, kCertificateNotYetValid);
  if (ContainsAny(line, kAssignedIpTexts)) verdict.assignedIp = ExtractAssignedIp(line);
  return verdict;
}

bool AuthenticationFailureTally::Count(const ConnectingLineVerdict& verdict, unsigned attempt) {
  if (attempt != attempt_) {
    *this = AuthenticationFailureTally();
    attempt_ = attempt;
  }
  if (verdict.challenge) {
    challenged_ = true;
    return false;
  }
  if (!verdict.authenticationFailure) return false;
  // Reasons always count (two in a run are two failures); a summary only when nothing of its kind did.
  if (verdict.keyPasswordReason) return keyCounted_ = true;
  if (verdict.keyPasswordSummary) {
    if (keyCounted_) return false;
    return keyCounted_ = true;
  }
  if (verdict.passwordSummary) {
    if (passwordCounted_ || challenged_) return false;
    return passwordCounted_ = true;
  }
  return passwordCounted_ = true;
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
