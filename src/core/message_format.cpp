/*
 * Turns a template and its arguments into text in one pass from left to right. FormatMessageText
 * copies plain characters and hands each conversion letter to Expand, which draws the next
 * argument from an ArgumentCursor; a missing or unsuitable argument throws. The length is cut only
 * once the whole template is expanded. WithSystemReason stands apart and builds its text without a
 * template.
 */
#include "message_format.h"

#include <cstdint>

namespace corvix {

namespace {

// Integers are 32 bits wide as on the platform, so an exit code above 2^31 reads as negative in %d.
std::string FormatSigned(std::int64_t value) { return std::to_string(static_cast<std::int32_t>(value)); }

std::string FormatHex(std::int64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  auto bits = static_cast<std::uint32_t>(value);
  std::string reversed;
  // Runs at least once so that zero yields "0". Digits come out lowest first: 26 gives "a1", which
  // is reversed to "1a".
  do {
    reversed.push_back(kDigits[bits % 16]);
    bits /= 16;
  } while (bits != 0);
  return std::string(reversed.rbegin(), reversed.rend());
}

// Hands out the arguments from left to right, each checked against the kind its placeholder needs.
class ArgumentCursor {
 public:
  explicit ArgumentCursor(const MessageArgs& args) : args_(args) {}

  template <typename Kind>
  const Kind& Next() {
    if (next_ >= args_.size()) throw MessageFormatError("a placeholder has no argument");
    // The position moves on before the kind is checked. The returned reference points into the
    // caller's vector.
    const Kind* value = std::get_if<Kind>(&args_[next_++]);
    if (value == nullptr) throw MessageFormatError("an argument does not suit its placeholder");
    return *value;
  }

 private:
  const MessageArgs& args_;
  std::size_t next_ = 0;
};

// Expands the placeholder whose conversion letter is `conversion`.
std::string Expand(char conversion, ArgumentCursor& cursor) {
  switch (conversion) {
    case 's':
      return cursor.Next<std::string>();
    case 'd':
      return FormatSigned(cursor.Next<std::int64_t>());
    case 'x':
      return FormatHex(cursor.Next<std::int64_t>());
    default:
      throw MessageFormatError("unsupported placeholder");
  }
}

}  // namespace

std::string FormatMessageText(std::size_t bufferSize, std::string_view templateText, const MessageArgs& args) {
  ArgumentCursor cursor(args);
  std::string result;
  for (std::size_t i = 0; i < templateText.size(); ++i) {
    if (templateText[i] != '%') {
      result.push_back(templateText[i]);
      continue;
    }
    ++i;
    if (i < templateText.size() && templateText[i] == 'l') ++i;
    // A "%" at the very end arrives in Expand as '\0' and "%%" as '%'; both throw.
    result += Expand(i < templateText.size() ? templateText[i] : '\0', cursor);
  }
  // Tested after expansion, so a bad template still throws, and before the subtraction below,
  // which would wrap at zero.
  if (bufferSize == 0) return std::string();
  if (result.size() > bufferSize - 1) result.resize(bufferSize - 1);
  return result;
}

std::string WithSystemReason(std::string_view text, std::uint32_t error, std::string_view systemText) {
  while (!systemText.empty() && (systemText.back() == '\r' || systemText.back() == '\n' || systemText.back() == ' ')) {
    systemText.remove_suffix(1);
  }
  std::string result(text);
  result += ": ";
  if (!systemText.empty()) result.append(systemText).push_back(' ');
  result += "(error " + std::to_string(error) + ")";
  return result;
}

}  // namespace corvix
