/*
 * Compares and cuts text byte by byte, without regard to locale or encoding.
 */
#include "text.h"

#include <algorithm>

namespace corvix {

namespace {
// Bytes outside A to Z pass unchanged, so accented letters must match exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string CutText(std::string_view text, std::size_t capacity) {
  return std::string(text.substr(0, std::min(text.size(), capacity)));
}

bool TextEquals(std::string_view a, std::string_view b) { return a == b; }

bool TextEqualsIgnoreCase(std::string_view a, std::string_view b) {
  // The sizes come first because std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace corvix
