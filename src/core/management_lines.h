#pragma once
// The daemon's management channel as text: the options that open it, the daemon's own lines about it, and
// the lines it sends over it. Everything received is read as hostile input: a field that is missing,
// negative, too large or not a number makes the line mean nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvix {

// The daemon's question for the channel's password when it is read from its standard input.
inline constexpr std::string_view kManagementPasswordPrompt = "Enter Management Password:";

// "--management 127.0.0.1 PORT stdin --management-hold ": the channel listens on the loopback address only,
// its password is read from the daemon's input, never from the command line or a file, and the daemon waits
// before it does anything else until the channel releases it, so nothing the channel should see passes
// before it is open, whatever the daemon prints.
std::string ManagementArguments(std::uint16_t port);
// The daemon's fatal line when another program holds the port:
// "MANAGEMENT: Socket bind failed on local address [AF_INET]127.0.0.1:PORT: ...".
bool IsManagementBindFailure(std::string_view line);

// ">BYTECOUNT:<received>,<sent>": the run's byte counters, in decimal.
struct ByteCount {
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
};
std::optional<ByteCount> ParseByteCount(std::string_view line);

// ">STATE:<time>,<name>,<description>,<IPv4>,<remote>,<remote port>,<local>,<local port>,<IPv6>", or the
// same without the prefix as the `state` command lists it. Addresses that are no address are left empty.
struct TunnelState {
  std::string name;  // CONNECTING, ASSIGN_IP, CONNECTED, RECONNECTING, EXITING, ...
  std::string ipv4;
  std::string ipv6;
};
std::optional<TunnelState> ParseStateLine(std::string_view line);

// ">INFOMSG:CR_TEXT:<flags>:<text>": a question the server asks while it holds the sign-in pending.
struct TextChallenge {
  bool echo = false;           // flag E: the answer is shown as typed
  bool needsResponse = false;  // flag R
  std::string text;
};
std::optional<TextChallenge> ParseTextChallenge(std::string_view line);

// ">INFOMSG:OPEN_URL:<url>" or ">INFOMSG:WEB_AUTH:<flags>:<url>": the page of a sign-in in the browser the
// server pushed. Only http and https addresses are taken, as from the daemon's printed line.
std::optional<std::string> ParseSignInPage(std::string_view line);

// ">HOLD:Waiting for hold release:<seconds>": the daemon waits until the channel sends "hold release".
bool IsHoldRequest(std::string_view line);

// The daemon's question for the channel's password, sent without a line end; its reply follows on the
// same line.
inline constexpr std::string_view kChannelPasswordQuestion = "ENTER PASSWORD:";

// The channel's reply once the password was right; "ERROR: bad password" otherwise.
bool IsPasswordAccepted(std::string_view line);
bool IsPasswordRefused(std::string_view line);

// Standard base64 with padding, as `cr-response` takes its answer.
std::string Base64(std::string_view bytes);

// Splits what the channel sends into lines. A line longer than `kMaxChannelLine` is dropped whole rather
// than cut, so that no part of it is read as a line of its own. CR before LF is removed.
inline constexpr std::size_t kMaxChannelLine = 4096;
class ChannelLineSplitter {
 public:
  // `limit`: the longest line taken; a daemon whose channel carries its log has longer lines than this.
  explicit ChannelLineSplitter(std::size_t limit = kMaxChannelLine) : limit_(limit) {}

  // Adds received bytes; `take` is called with each whole line.
  template <typename Take>
  void Add(std::string_view bytes, Take&& take) {
    for (const char c : bytes) {
      if (c == '\n') {
        if (!overlong_) take(std::string_view(Trimmed()));
        pending_.clear();
        overlong_ = false;
      } else if (!overlong_) {
        if (pending_.size() == limit_) {
          overlong_ = true;
          pending_.clear();
        } else {
          pending_.push_back(c);
        }
      }
    }
  }

  // What came after the last line end so far (nothing while an overlong line is being dropped).
  std::string_view Pending() const { return pending_; }

 private:
  std::string_view Trimmed() const;
  std::size_t limit_;
  std::string pending_;
  bool overlong_ = false;
};

}  // namespace corvix
