#pragma once
// The questions the daemon asks on its output. It prints a question without a line end and then waits on
// its standard input, so a question is recognised in the unfinished text the line reader holds.
#include <optional>
#include <string>
#include <string_view>

namespace corvix {

inline constexpr std::string_view kPemPassphrasePrompt = "Enter PEM pass phrase:";
inline constexpr std::string_view kPrivateKeyPasswordPrompt = "Enter Private Key Password:";
inline constexpr std::string_view kAuthUsernamePrompt = "Enter Auth Username:";
inline constexpr std::string_view kAuthPasswordPrompt = "Enter Auth Password:";
inline constexpr std::string_view kChallengePrompt = "CHALLENGE: ";
inline constexpr std::string_view kNeedOkPrompt = "NEED-OK|";

enum class PromptKind {
  PemPassphrase,       // the private key's pass phrase, answered with CR LF
  PrivateKeyPassword,  // the same, today's wording
  AuthUsername,        // the server's user name; the password is asked with it
  AuthPassword,        // answered with the password asked together with the user name
  Challenge,           // a static or dynamic challenge; `question` is its text
  NeedOk,              // a confirmation ("ok" or "cancel"); `question` names what is to be confirmed
  Username,            // another user name (a proxy's): shown as typed
  Secret,              // any other question: masked
  ManagementPassword,  // the password of the daemon's management channel
};

struct DaemonPrompt {
  PromptKind kind;
  std::string question;  // what the user is shown: the daemon's own words
};

// The question at the start of `unfinished`. The fixed questions are recognised as soon as they are whole;
// a challenge, or a question the program does not know, only once the daemon has gone `quiet` after it
// (printed nothing more for a while), since only then is its text known to be complete.
std::optional<DaemonPrompt> RecognisePrompt(std::string_view unfinished, bool quiet);

// Whether the answer to a question of this kind is shown as typed.
bool PromptEchoes(PromptKind kind);

}  // namespace corvix
