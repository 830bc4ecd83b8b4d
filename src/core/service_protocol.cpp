#include "service_protocol.h"

namespace corvix {

namespace {

constexpr std::u16string_view kProcessIdLabel = u"Process ID";

// A field ends at its first NUL: a NUL inside it would make the service read the rest as the next field.
std::u16string_view UpToNul(std::u16string_view field) { return field.substr(0, field.find(u'\0')); }

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

// The system's text for a code ends in a line end of its own.
std::u16string_view TrimTrailingLineEnds(std::u16string_view text) {
  while (!text.empty() && IsLineEnd(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string_view TrimLineEnds(std::u16string_view text) {
  while (!text.empty() && IsLineEnd(text.front())) text.remove_prefix(1);
  return TrimTrailingLineEnds(text);
}

// Takes the next line off `text`, without its LF or CR LF; nullopt when no LF is left.
std::optional<std::u16string_view> TakeLine(std::u16string_view& text) {
  const std::size_t end = text.find(u'\n');
  if (end == std::u16string_view::npos) return std::nullopt;
  std::u16string_view line = text.substr(0, end);
  if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
  text.remove_prefix(end + 1);
  return line;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "0x" and exactly eight hexadecimal digits, as the service prints a code or a process id.
std::optional<std::uint32_t> ParseHexField(std::u16string_view field) {
  constexpr std::size_t kDigits = 8;
  if (field.size() != 2 + kDigits || field[0] != u'0' || field[1] != u'x') return std::nullopt;
  std::uint32_t value = 0;
  for (const char16_t c : field.substr(2)) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace

std::u16string ServiceStartupMessage(std::u16string_view folder, std::u16string_view options,
                                     std::u16string_view input) {
  const std::u16string_view fields[] = {UpToNul(folder), UpToNul(options), UpToNul(input)};
  std::u16string message;
  message.reserve(fields[0].size() + fields[1].size() + fields[2].size() + 3);
  for (const std::u16string_view field : fields) {
    message += field;
    message += u'\0';
  }
  return message;
}

std::optional<ServiceReply> ParseServiceReply(std::u16string_view text) {
  if (text.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  const std::optional<std::u16string_view> codeLine = TakeLine(text);
  if (!codeLine) return std::nullopt;
  const std::optional<std::uint32_t> code = ParseHexField(*codeLine);
  if (!code) return std::nullopt;
  const std::optional<std::u16string_view> second = TakeLine(text);
  if (!second) return std::nullopt;
  ServiceReply reply;
  reply.code = *code;
  if (*code == 0) {
    const std::optional<std::uint32_t> processId = ParseHexField(*second);
    if (!processId || *processId == 0 || TrimTrailingLineEnds(text) != kProcessIdLabel) return std::nullopt;
    reply.processId = *processId;
    return reply;
  }
  const std::u16string_view function = TrimLineEnds(*second);
  if (function.empty()) return std::nullopt;
  reply.function = function;
  reply.message = TrimTrailingLineEnds(text);
  return reply;
}

std::u16string ServiceFailureText(const ServiceReply& reply) {
  // "CreateProcessAsUser: Access is denied." when the system has a text for the code; the service's
  // own sentence alone (a refused option, the daemon's exit code) when it has none.
  const std::u16string_view function = TrimLineEnds(reply.function);
  const std::u16string_view message = TrimLineEnds(reply.message);
  std::u16string text(function);
  if (!message.empty()) {
    if (!text.empty()) text += u": ";
    text += message;
  }
  return text;
}

}  // namespace corvix
