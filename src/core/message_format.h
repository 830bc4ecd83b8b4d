#pragma once
// Formatting of catalogue templates: %s a text, %d / %ld a signed 32-bit decimal, %lx an unsigned 32-bit value
// in lower-case hexadecimal. The letter l has no further effect.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvix {

using MessageArg = std::variant<std::string, std::int64_t>;
using MessageArgs = std::vector<MessageArg>;

// A placeholder without a matching argument, or an argument of the wrong kind.
class MessageFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Formats `templateText` with `args`; the result holds at most bufferSize - 1 characters (the rest is cut),
// as if written into a zero-terminated buffer of bufferSize bytes. Throws MessageFormatError.
std::string FormatMessageText(std::size_t bufferSize, std::string_view templateText, const MessageArgs& args);

// `text`, then why the system refused: its own text (line ends and trailing blanks dropped) and the error
// number, as in "...: Access is denied. (error 5)".
std::string WithSystemReason(std::string_view text, std::uint32_t error, std::string_view systemText);

// Arguments for a template without placeholders: one empty text.
inline MessageArgs NoMessageArgs() { return {std::string()}; }

}  // namespace corvix
