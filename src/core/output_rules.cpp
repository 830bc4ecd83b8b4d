#include "output_rules.h"

#include <algorithm>
#include <initializer_list>

#include "text.h"

namespace corvix {

namespace {

// The daemon prints "<text>/netmask of <address>/...": the address starts this far after the text's end.
constexpr std::size_t kAssignedIpDistance = 12;
constexpr std::size_t kAssignedIpCapacity = 15;

bool HasAny(const LineTexts& found, std::initializer_list<LineText> texts) {
  return std::any_of(texts.begin(), texts.end(), [&found](LineText text) { return found.Has(text); });
}

// The connected marker is one of the two the version probe chooses; another is looked for on its own.
bool HasMarker(std::string_view line, std::string_view marker, const LineTexts& found) {
  for (const LineText text : {LineText::InitializationCompleted, LineText::ArpFlush}) {
    if (marker == TextOf(text)) return found.Has(text);
  }
  return Contains(line, marker);
}

bool IsStillConnecting(ConnectionState state) {
  return state == ConnectionState::Connecting || state == ConnectionState::Reconnecting;
}

}  // namespace

ConnectingLineVerdict ReadConnectingLine(std::string_view line, std::string_view connectedMarker) {
  return ReadConnectingLine(line, connectedMarker, FindLineTexts(line));
}

ConnectingLineVerdict ReadConnectingLine(std::string_view line, std::string_view connectedMarker,
                                         const LineTexts& found) {
  using T = LineText;
  ConnectingLineVerdict verdict;
  verdict.connected = HasMarker(line, connectedMarker, found);
  // What older daemons print when the private key's pass phrase is wrong or missing.
  verdict.keyPasswordReason = HasAny(found, {T::NeedPemPassPhrase, T::BadDecrypt, T::Pkcs12MacFailure});
  // Today's daemon sums up a wrong pass phrase with these, whichever TLS library gave its reason before: the
  // fatal error, or (when it asks again in the same run) the key it could not load and the restart.
  verdict.keyPasswordSummary = HasAny(found, {T::KeyPasswordFailed, T::CannotLoadKey, T::KeyPasswordRestart});
  // A daemon that asks again in the same run restarts its sign-in after the server's refusal.
  verdict.passwordSummary = found.Has(T::AuthFailureRestart);
  verdict.challenge = found.Has(T::DynamicChallenge);
  verdict.signInRestarts = HasAny(found, {T::KeyPasswordRestart, T::AuthFailureRestart});
  // Any form of the control message: "AUTH_FAILED" alone or with ",<reason>" after it.
  const bool otherFailure = HasAny(found, {T::AuthFailedMessage, T::AuthFailedControl, T::AuthUsernameEmpty});
  verdict.authenticationFailure = verdict.keyPasswordReason || verdict.keyPasswordSummary || verdict.passwordSummary ||
                                  (otherFailure && !verdict.challenge);
  // Older daemons and OpenSSL name the end of validity one way, mbed TLS another.
  verdict.certificateExpired = HasAny(found, {T::CertificateExpired, T::ValidityExpired});
  verdict.certificateNotYetValid = HasAny(found, {T::CertificateNotYetValid, T::ValidityInFuture});
  if (HasAny(found, {T::AssignedIpTapWin32, T::AssignedIpTapWindows})) verdict.assignedIp = ExtractAssignedIp(line);
  return verdict;
}

bool AuthenticationFailureTally::Count(const ConnectingLineVerdict& verdict, unsigned attempt) {
  if (attempt != attempt_ || restarted_) {
    *this = AuthenticationFailureTally();
    attempt_ = attempt;
  }
  restarted_ = verdict.signInRestarts;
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

bool IsRouteAddLine(std::string_view line) { return Contains(line, TextOf(LineText::RouteAdd)); }

bool IsRestartingLine(std::string_view line) { return Contains(line, TextOf(LineText::ProcessRestarting)); }

std::string ExtractAssignedIp(std::string_view line) {
  std::size_t addressStart = std::string_view::npos;
  for (const LineText assigned : {LineText::AssignedIpTapWin32, LineText::AssignedIpTapWindows}) {
    const std::string_view text = TextOf(assigned);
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
