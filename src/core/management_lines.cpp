/*
 * Turns single lines of the daemon's management channel into small values, or into nothing when a
 * line lacks the expected form. The parsers cut a line into views without copying and copy only
 * the texts they return, so a result outlives the line it came from. ChannelLineSplitter is the
 * one part that keeps state between calls.
 */
#include "management_lines.h"

#include <array>
#include <vector>

#include "base64.h"
#include "message_format.h"
#include "sign_in.h"

namespace corvix {

namespace {

constexpr std::string_view kBindFailurePrefix = "MANAGEMENT: Socket bind failed on local address ";
constexpr std::string_view kByteCountPrefix = ">BYTECOUNT:";
constexpr std::string_view kStatePrefix = ">STATE:";
constexpr std::string_view kTextChallengePrefix = ">INFOMSG:CR_TEXT:";
constexpr std::string_view kOpenUrlPrefix = ">INFOMSG:OPEN_URL:";
constexpr std::string_view kWebAuthPrefix = ">INFOMSG:WEB_AUTH:";
constexpr std::string_view kHoldPrefix = ">HOLD:";
// Longer than any address the daemon prints (an IPv6 address with its scope); anything longer is no address.
constexpr std::size_t kMaxAddress = 64;
// The daemon's state names are short capitals.
constexpr std::size_t kMaxStateName = 32;

// substr shortens the count to what is there, so a text shorter than the prefix compares unequal
// instead of failing.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::uint64_t> ParseCounter(std::string_view text) {
  // The largest 64-bit value has 20 digits; a longer field is refused even when it only has
  // leading zeros.
  if (!AllDigits(text) || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap unnoticed. After
    // 1844674407370955161 a digit 5 just fits, while a 6 lowers the limit to 1844674407370955160
    // and the field is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::vector<std::string_view> SplitFields(std::string_view text, char separator, std::size_t maxFields) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // The last field allowed takes the rest, separators included: "1,2,3,4" with a maximum of 3
  // gives "1", "2" and "3,4". Empty text gives one empty field, so the result has at least one
  // entry.
  while (fields.size() + 1 < maxFields) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) break;
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

bool IsStateName(std::string_view name) {
  if (name.empty() || name.size() > kMaxStateName) return false;
  for (const char c : name) {
    if (!((c >= 'A' && c <= 'Z') || c == '_')) return false;
  }
  return true;
}

// An address field as the daemon prints it: hexadecimal digits, dots and colons only.
std::string AddressField(std::string_view field) {
  // A field that is no address becomes empty text rather than an error, so the state's name still
  // gets through.
  if (field.empty() || field.size() > kMaxAddress) return std::string();
  for (const char c : field) {
    const bool allowed =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':';
    if (!allowed) return std::string();
  }
  return std::string(field);
}

}  // namespace

std::string ManagementArguments(std::uint16_t port) {
  return FormatMessageText(64, "--management 127.0.0.1 %d stdin --management-hold ", {std::int64_t{port}});
}

// Looks anywhere in the line, so a time stamp in front does not hide the message.
bool IsManagementBindFailure(std::string_view line) { return line.find(kBindFailurePrefix) != std::string_view::npos; }

std::optional<ByteCount> ParseByteCount(std::string_view line) {
  if (!StartsWith(line, kByteCountPrefix)) return std::nullopt;
  // Room for a third field lets a surplus one show: "1,2,3" yields three fields and is refused by
  // the count below.
  const std::vector<std::string_view> fields = SplitFields(line.substr(kByteCountPrefix.size()), ',', 3);
  if (fields.size() != 2) return std::nullopt;
  const std::optional<std::uint64_t> received = ParseCounter(fields[0]);
  const std::optional<std::uint64_t> sent = ParseCounter(fields[1]);
  if (!received || !sent) return std::nullopt;
  return ByteCount{*received, *sent};
}

std::optional<TunnelState> ParseStateLine(std::string_view line) {
  if (StartsWith(line, kStatePrefix)) line.remove_prefix(kStatePrefix.size());
  // The ninth field is the last one used; a tenth gathers whatever follows, so that it cannot
  // stick to the IPv6 address.
  const std::vector<std::string_view> fields = SplitFields(line, ',', 10);
  // Only the time and the name are required. A shorter line still gives a state, with its
  // addresses left empty.
  if (fields.size() < 2 || !AllDigits(fields[0]) || !IsStateName(fields[1])) return std::nullopt;
  TunnelState state;
  state.name = std::string(fields[1]);
  if (fields.size() > 3) state.ipv4 = AddressField(fields[3]);
  if (fields.size() > 8) state.ipv6 = AddressField(fields[8]);
  // An IPv4 field must hold an IPv4 address; an IPv6 one must have a colon.
  if (state.ipv4.find(':') != std::string::npos) state.ipv4.clear();
  if (state.ipv6.find(':') == std::string::npos) state.ipv6.clear();
  return state;
}

std::optional<TextChallenge> ParseTextChallenge(std::string_view line) {
  if (!StartsWith(line, kTextChallengePrefix)) return std::nullopt;
  line.remove_prefix(kTextChallengePrefix.size());
  // The first colon ends the flags; later ones belong to the question. "E,R:Code: " sets both
  // flags and keeps "Code: ", and the comma is passed over like any unknown flag.
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  TextChallenge challenge;
  for (const char flag : line.substr(0, colon)) {
    if (flag == 'E') challenge.echo = true;
    if (flag == 'R') challenge.needsResponse = true;
  }
  challenge.text = std::string(line.substr(colon + 1));
  return challenge;
}

std::optional<std::string> ParseSignInPage(std::string_view line) {
  std::string_view url;
  if (StartsWith(line, kOpenUrlPrefix)) {
    url = line.substr(kOpenUrlPrefix.size());
  } else if (StartsWith(line, kWebAuthPrefix)) {
    const std::string_view rest = line.substr(kWebAuthPrefix.size());
    // The flags are skipped unread, and the colons inside the address come after this one.
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    url = rest.substr(colon + 1);
  } else {
    return std::nullopt;
  }
  if (!IsWebAddress(url)) return std::nullopt;
  return std::string(url);
}

bool IsHoldRequest(std::string_view line) { return StartsWith(line, kHoldPrefix); }

// The whole line must match, so the caller has to take off a password question that still stands
// in front of the reply.
bool IsPasswordAccepted(std::string_view line) { return line == "SUCCESS: password is correct"; }
bool IsPasswordRefused(std::string_view line) { return line == "ERROR: bad password"; }

std::string Base64(std::string_view bytes) {
  // EncodeBase64 writes through a bare pointer, so the string needs its full length beforehand.
  std::string out(Base64Length(bytes.size()), '\0');
  EncodeBase64(bytes, out.data());
  return out;
}

// Add stores a CR like any other byte, so it counts towards the limit, and just one is removed
// here. The view points into pending_, which Add clears as soon as `take` returns: a caller that
// wants to keep the line must copy it.
std::string_view ChannelLineSplitter::Trimmed() const {
  std::string_view line = pending_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace corvix
