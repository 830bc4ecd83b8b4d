/*
 * Looks for refusal texts inside output lines by substring search that ignores case, and keeps one
 * atomic flag per kind of right, shared by the whole process, so that a single caller is told to
 * notify the user.
 */
#include "rights_refusal.h"

#include <algorithm>
#include <cctype>

namespace corvix {

namespace {

// std::tolower is undefined for negative values, so a char above 127 must pass through unsigned
// char first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool HoldsIgnoringCase(const std::string& line, const std::string& text) {
  return std::search(line.begin(), line.end(), text.begin(), text.end(),
                     [](char a, char b) { return Lower(a) == Lower(b); }) != line.end();
}

std::size_t Index(RightsKind kind) { return kind == RightsKind::Routes ? 0 : 1; }

}  // namespace

bool OutputSaysRefused(const std::vector<std::string>& lines, const std::vector<std::string>& refusalTexts) {
  for (const std::string& text : refusalTexts) {
    if (text.empty()) continue;
    for (const std::string& line : lines) {
      if (HoldsIgnoringCase(line, text)) return true;
    }
  }
  return false;
}

// exchange sets the flag and returns its old value in one step; with a separate load and store,
// two threads could both get true.
bool RightsNotices::First(RightsKind kind) { return !seen_[Index(kind)].exchange(true); }

bool RightsNotices::Seen(RightsKind kind) const { return seen_[Index(kind)].load(); }

RightsNotices& TheRightsNotices() {
  static RightsNotices notices;
  return notices;
}

}  // namespace corvix
