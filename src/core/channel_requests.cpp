#include "channel_requests.h"

#include <algorithm>
#include <initializer_list>

#include "base64.h"
#include "text.h"

namespace corvix {

namespace {

constexpr std::string_view kLogPrefix = ">LOG:";
constexpr std::string_view kFatalPrefix = ">FATAL:";
constexpr std::string_view kPasswordPrefix = ">PASSWORD:";
constexpr std::string_view kNeedOkPrefix = ">NEED-OK:";
constexpr std::string_view kNeedStringPrefix = ">NEED-STR:";
constexpr std::string_view kProxyPrefix = ">PROXY:";
constexpr std::string_view kNeed = "Need '";
constexpr std::string_view kVerificationFailed = "Verification Failed: '";
constexpr std::string_view kStaticChallenge = " SC:";
constexpr std::string_view kReasonOpen = "' ['";
constexpr std::string_view kReasonClose = "']";
constexpr std::string_view kDynamicChallenge = "CRV1:";
constexpr std::string_view kStaticResponse = "SCRV1:";
constexpr std::string_view kDynamicResponse = "CRV1::";

// The daemon builds a question in a buffer of 128 bytes, so a type is always shorter.
constexpr std::size_t kMaxType = 128;
// The daemon prints at most five flag letters.
constexpr std::size_t kMaxLogFlags = 16;
// Longer than any host name; the daemon builds the line in 256 bytes.
constexpr std::size_t kMaxHost = 255;
// The echo flags of a static challenge are a small number.
constexpr std::size_t kMaxEchoDigits = 9;

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

template <typename Number>
std::optional<Number> ParseDecimal(std::string_view text) {
  if (!AllDigits(text)) return std::nullopt;
  Number value = 0;
  for (const char c : text) {
    const auto digit = static_cast<Number>(c - '0');
    if (value > (static_cast<Number>(-1) - digit) / 10) return std::nullopt;
    value = static_cast<Number>(value * 10 + digit);
  }
  return value;
}

// A type is sent back in the answer's command: it must be one argument the channel can take.
bool IsType(std::string_view type) { return !type.empty() && type.size() <= kMaxType && !HasControl(type); }

// "<type>'<marker><rest>": a type may hold a quote itself, so the type ends at the first quote that one of
// `markers` (each beginning with that quote) follows. What comes after it must then be the rest of that form.
struct TypedBody {
  std::string_view type;
  std::size_t marker = 0;  // which of the markers
  std::string_view rest;
};
std::optional<TypedBody> SplitAtType(std::string_view body, std::initializer_list<std::string_view> markers) {
  for (std::size_t quote = body.find('\''); quote != std::string_view::npos; quote = body.find('\'', quote + 1)) {
    const std::string_view tail = body.substr(quote);
    std::size_t index = 0;
    for (const std::string_view marker : markers) {
      if (StartsWith(tail, marker)) {
        const std::string_view type = body.substr(0, quote);
        if (!IsType(type)) return std::nullopt;
        return TypedBody{type, index, tail.substr(marker.size())};
      }
      ++index;
    }
  }
  return std::nullopt;
}

// " SC:<echo flags>,<text>" after a user name and password question; bit 0 of the flags asks for echo.
std::optional<StaticChallenge> ParseStaticChallenge(std::string_view rest) {
  if (!StartsWith(rest, kStaticChallenge)) return std::nullopt;
  rest.remove_prefix(kStaticChallenge.size());
  const std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view flags = rest.substr(0, comma);
  if (!AllDigits(flags) || flags.size() > kMaxEchoDigits) return std::nullopt;
  // The parity of a decimal number is that of its last digit.
  return StaticChallenge{std::string(rest.substr(comma + 1)), (flags.back() - '0') % 2 == 1};
}

// "CRV1:<flags>:<state>:<base64 user name>:<text>" as the server sent it after AUTH_FAILED.
std::optional<ChannelRequest::Dynamic> ParseDynamic(std::string_view reason) {
  if (!StartsWith(reason, kDynamicChallenge)) return std::nullopt;
  std::optional<DynamicChallenge> challenge = ParseDynamicChallenge("AUTH_FAILED," + std::string(reason));
  if (!challenge) return std::nullopt;
  std::string_view rest = reason.substr(kDynamicChallenge.size());
  std::string_view fields[3];  // flags, state, user name
  for (std::string_view& field : fields) {
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    field = rest.substr(0, colon);
    rest.remove_prefix(colon + 1);
  }
  // The state goes back to the server in the answer, the user name as the answer's user name.
  if (fields[1].empty() || HasControl(fields[1])) return std::nullopt;
  std::optional<std::string> username = DecodeBase64(fields[2]);
  if (!username || HasControl(*username)) return std::nullopt;
  return ChannelRequest::Dynamic{std::move(*challenge), std::string(fields[1]), std::move(*username)};
}

std::optional<ChannelRequest> ParsePasswordQuestion(std::string_view body) {
  const std::optional<TypedBody> typed = SplitAtType(body, {"' password", "' username/password"});
  if (!typed) return std::nullopt;
  ChannelRequest request;
  request.type = std::string(typed->type);
  if (typed->marker == 0) {
    if (!typed->rest.empty()) return std::nullopt;
    request.kind = ChannelRequest::Kind::Password;
    return request;
  }
  request.kind = ChannelRequest::Kind::UsernamePassword;
  if (!typed->rest.empty()) {
    request.staticChallenge = ParseStaticChallenge(typed->rest);
    if (!request.staticChallenge) return std::nullopt;
  }
  return request;
}

// "<type>' ['<reason>']" with the reason the server gave, or "<type>'" alone.
std::optional<ChannelRequest> ParseVerificationFailed(std::string_view body) {
  ChannelRequest request;
  request.kind = ChannelRequest::Kind::VerificationFailed;
  if (const std::optional<TypedBody> typed = SplitAtType(body, {kReasonOpen})) {
    const std::string_view rest = typed->rest;
    if (rest.size() < kReasonClose.size() || rest.substr(rest.size() - kReasonClose.size()) != kReasonClose) {
      return std::nullopt;
    }
    request.type = std::string(typed->type);
    request.dynamic = ParseDynamic(rest.substr(0, rest.size() - kReasonClose.size()));
    return request;
  }
  if (body.empty() || body.back() != '\'' || !IsType(body.substr(0, body.size() - 1))) return std::nullopt;
  request.type = std::string(body.substr(0, body.size() - 1));
  return request;
}

std::optional<ChannelRequest> ParseMessageQuestion(std::string_view body, ChannelRequest::Kind kind,
                                                   std::string_view marker) {
  const std::optional<TypedBody> typed = SplitAtType(body, {marker});
  if (!typed) return std::nullopt;
  ChannelRequest request;
  request.kind = kind;
  request.type = std::string(typed->type);
  request.message = std::string(typed->rest);
  return request;
}

}  // namespace

std::optional<ChannelLogLine> ParseChannelLogLine(std::string_view line) {
  if (!StartsWith(line, kLogPrefix)) return std::nullopt;
  line.remove_prefix(kLogPrefix.size());
  const std::size_t timeEnd = line.find(',');
  if (timeEnd == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> time = ParseDecimal<std::uint64_t>(line.substr(0, timeEnd));
  if (!time) return std::nullopt;
  line.remove_prefix(timeEnd + 1);
  const std::size_t flagsEnd = line.find(',');
  if (flagsEnd == std::string_view::npos || flagsEnd > kMaxLogFlags) return std::nullopt;
  const std::string_view flags = line.substr(0, flagsEnd);
  if (!std::all_of(flags.begin(), flags.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return std::nullopt;
  return ChannelLogLine{*time, std::string(flags), std::string(line.substr(flagsEnd + 1))};
}

std::optional<std::string> ParseChannelFatal(std::string_view line) {
  if (!StartsWith(line, kFatalPrefix)) return std::nullopt;
  return std::string(line.substr(kFatalPrefix.size()));
}

std::optional<ChannelRequest> ParseChannelRequest(std::string_view line) {
  if (StartsWith(line, kPasswordPrefix)) {
    line.remove_prefix(kPasswordPrefix.size());
    if (StartsWith(line, kNeed)) return ParsePasswordQuestion(line.substr(kNeed.size()));
    if (StartsWith(line, kVerificationFailed)) return ParseVerificationFailed(line.substr(kVerificationFailed.size()));
    return std::nullopt;  // an auth token, or anything else, is no question
  }
  if (StartsWith(line, kNeedOkPrefix) && StartsWith(line.substr(kNeedOkPrefix.size()), kNeed)) {
    return ParseMessageQuestion(line.substr(kNeedOkPrefix.size() + kNeed.size()), ChannelRequest::Kind::NeedOk,
                                "' confirmation MSG:");
  }
  if (StartsWith(line, kNeedStringPrefix) && StartsWith(line.substr(kNeedStringPrefix.size()), kNeed)) {
    return ParseMessageQuestion(line.substr(kNeedStringPrefix.size() + kNeed.size()), ChannelRequest::Kind::NeedString,
                                "' string MSG:");
  }
  return std::nullopt;
}

std::optional<ProxyRequest> ParseProxyRequest(std::string_view line) {
  if (!StartsWith(line, kProxyPrefix)) return std::nullopt;
  line.remove_prefix(kProxyPrefix.size());
  const std::size_t numberEnd = line.find(',');
  if (numberEnd == std::string_view::npos) return std::nullopt;
  // The daemon counts its connection entries from 1.
  const std::optional<unsigned> connection = ParseDecimal<unsigned>(line.substr(0, numberEnd));
  if (!connection || *connection == 0) return std::nullopt;
  line.remove_prefix(numberEnd + 1);
  const std::size_t protocolEnd = line.find(',');
  if (protocolEnd == std::string_view::npos) return std::nullopt;
  const std::string_view protocol = line.substr(0, protocolEnd);
  if (protocol != "UDP" && protocol != "TCP") return std::nullopt;
  const std::string_view host = line.substr(protocolEnd + 1);
  if (host.empty() || host.size() > kMaxHost || HasControl(host)) return std::nullopt;
  return ProxyRequest{*connection, protocol == "TCP", std::string(host)};
}

bool FitsChannelArgument(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::size_t QuotedArgumentLength(std::string_view value) {
  const auto escaped =
      static_cast<std::size_t>(std::count_if(value.begin(), value.end(), [](char c) { return c == '\\' || c == '"'; }));
  return value.size() + escaped + 2;
}

void WriteQuotedArgument(std::string_view value, char* out) {
  // Inside double quotes the channel's parser takes a backslash before a backslash or a double quote as that
  // character itself.
  *out++ = '"';
  for (const char c : value) {
    if (c == '\\' || c == '"') *out++ = '\\';
    *out++ = c;
  }
  *out = '"';
}

std::size_t StaticChallengeResponseLength(std::string_view password, std::string_view answer) {
  return kStaticResponse.size() + Base64Length(password.size()) + 1 + Base64Length(answer.size());
}

void WriteStaticChallengeResponse(std::string_view password, std::string_view answer, char* out) {
  out = std::copy(kStaticResponse.begin(), kStaticResponse.end(), out);
  EncodeBase64(password, out);
  out += Base64Length(password.size());
  *out++ = ':';
  EncodeBase64(answer, out);
}

std::size_t DynamicChallengeResponseLength(std::string_view state, std::string_view answer) {
  return kDynamicResponse.size() + state.size() + 2 + answer.size();
}

void WriteDynamicChallengeResponse(std::string_view state, std::string_view answer, char* out) {
  out = std::copy(kDynamicResponse.begin(), kDynamicResponse.end(), out);
  out = std::copy(state.begin(), state.end(), out);
  *out++ = ':';
  *out++ = ':';
  std::copy(answer.begin(), answer.end(), out);
}

}  // namespace corvix
