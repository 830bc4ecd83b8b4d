#pragma once
// What the daemon asks and tells over its management channel when that channel is the whole conversation
// (a daemon started by its interactive service, whose output goes nowhere): its log lines, its questions
// for secrets and confirmations, its question for a proxy and its fatal error; and the commands that answer
// them. Every line received is read as hostile input: a field that is missing or malformed makes the line
// mean nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sign_in.h"

namespace corvix {

// ">LOG:<unix time>,<flags>,<text>" as `log on all` sends it. The flags are letters (I, F, N, W, D, ...)
// and may be empty; the text is everything after the second comma, commas included.
struct ChannelLogLine {
  std::uint64_t time = 0;
  std::string flags;
  std::string text;
};
std::optional<ChannelLogLine> ParseChannelLogLine(std::string_view line);

// ">FATAL:<text>": the daemon's last words before it exits.
std::optional<std::string> ParseChannelFatal(std::string_view line);

// The daemon's questions:
//   ">PASSWORD:Need '<type>' password"
//   ">PASSWORD:Need '<type>' username/password"            (optionally " SC:<echo 0|1>,<text>")
//   ">PASSWORD:Verification Failed: '<type>'"              (optionally " ['CRV1:<flags>:<state>:<user>:<text>']")
//   ">NEED-OK:Need '<type>' confirmation MSG:<text>"
//   ">NEED-STR:Need '<type>' string MSG:<text>"
// ">PASSWORD:Auth-Token:<token>" is no question and is not taken (nullopt).
struct ChannelRequest {
  enum class Kind { Password, UsernamePassword, VerificationFailed, NeedOk, NeedString };
  Kind kind = Kind::Password;
  std::string type;                                // "Private Key", "Auth", "HTTP Proxy", ...
  std::optional<StaticChallenge> staticChallenge;  // UsernamePassword with SC:
  std::string message;                             // NeedOk, NeedString: the text after MSG:
  // VerificationFailed with a server's dynamic challenge: its question, its state and the user name it
  // names (decoded from base64).
  struct Dynamic {
    DynamicChallenge challenge;
    std::string state;
    std::string username;
  };
  std::optional<Dynamic> dynamic;
};
std::optional<ChannelRequest> ParseChannelRequest(std::string_view line);

// ">PROXY:<connection number>,<UDP|TCP>,<remote host>": the daemon asks which proxy to use for the
// connection entry it is about to try.
struct ProxyRequest {
  unsigned connection = 0;
  bool tcp = false;
  std::string host;
};
std::optional<ProxyRequest> ParseProxyRequest(std::string_view line);

// Command arguments for values the program sends (a user name, a secret, a type): in double quotes, with
// backslash and double quote escaped as the channel's parser takes them. A value with a CR, LF or NUL cannot
// be sent as one argument: FitsChannelArgument says so, and such a value must not be sent at all.
bool FitsChannelArgument(std::string_view value);
// The length of the quoted form of `value`, quotes included.
std::size_t QuotedArgumentLength(std::string_view value);
// Writes exactly QuotedArgumentLength(value) characters to `out`: a secret can be quoted straight into the
// buffer that is wiped after it.
void WriteQuotedArgument(std::string_view value, char* out);

// The password field of a static challenge's answer: "SCRV1:<base64 password>:<base64 answer>".
std::size_t StaticChallengeResponseLength(std::string_view password, std::string_view answer);
void WriteStaticChallengeResponse(std::string_view password, std::string_view answer, char* out);
// The password field of a dynamic challenge's answer: "CRV1::<state>::<answer>".
std::size_t DynamicChallengeResponseLength(std::string_view state, std::string_view answer);
void WriteDynamicChallengeResponse(std::string_view state, std::string_view answer, char* out);

}  // namespace corvix
