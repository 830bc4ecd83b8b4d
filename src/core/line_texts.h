#pragma once
// The texts of the daemon's output that the program acts on, found in one pass over a line. Most lines hold
// none of them (a verbose log is all of that kind): such a line costs one look at each character, and the
// caller can leave it at that.
#include <cstdint>
#include <string_view>

namespace corvix {

enum class LineText : unsigned {
  InitializationCompleted,  // the connected marker of today's daemons
  ArpFlush,                 // the connected marker of older ones
  ProcessRestarting,
  RouteAdd,
  NeedPemPassPhrase,
  BadDecrypt,
  Pkcs12MacFailure,
  KeyPasswordFailed,
  CannotLoadKey,
  KeyPasswordRestart,
  AuthFailureRestart,
  AuthFailedMessage,
  AuthFailedControl,
  AuthUsernameEmpty,
  DynamicChallenge,
  CertificateExpired,
  ValidityExpired,
  CertificateNotYetValid,
  ValidityInFuture,
  AssignedIpTapWin32,
  AssignedIpTapWindows,
  InfoCommandPushed,
  Management,  // the daemon's lines about its management channel (listening, or its port taken)
  TextAnswerCommand,  // the management command that answers a server's text question, as the daemon logs it
  TextAnswerMessage,  // the control message that carries that answer to the server
  Count
};

// The text itself, as the daemon prints it.
std::string_view TextOf(LineText text);

class LineTexts {
 public:
  bool Has(LineText text) const { return (bits_ >> static_cast<unsigned>(text)) & 1u; }
  bool Any() const { return bits_ != 0; }
  void Add(LineText text) { bits_ |= std::uint32_t{1} << static_cast<unsigned>(text); }

 private:
  std::uint32_t bits_ = 0;
};

// Every text of the list that occurs in `line` (case-sensitive, anywhere in it).
LineTexts FindLineTexts(std::string_view line);

}  // namespace corvix
