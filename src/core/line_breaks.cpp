/*
 * Walks the text once and ends each line with CR LF, then compares the result with the input to
 * tell whether a rewrite is needed.
 */
#include "line_breaks.h"

namespace corvix {

std::string NormalizeLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size() + text.size() / 8);
  // True only while characters stand behind the last line end: "a" gains a CR LF, "a\n" gains no
  // second one, and empty text stays empty.
  bool lineOpen = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      result.push_back(c);
      lineOpen = true;
      continue;
    }
    // A CR directly followed by an LF ends one line, not two.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    result.append("\r\n");
    lineOpen = false;
  }
  if (lineOpen) result.append("\r\n");
  return result;
}

std::optional<std::string> LineBreakRewrite(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  std::string normalized = NormalizeLineBreaks(text);
  if (normalized == text) return std::nullopt;
  return normalized;
}

}  // namespace corvix
