/*
 * Gives the scenarios their shared helpers for paths, waiting, files and text lines. The helpers
 * hold no state. A failed environment lookup or file write is recorded as a test failure in the
 * running test, while an unreadable file comes back as nullopt for the caller to judge.
 */
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

namespace {
constexpr Milliseconds kPollInterval = 20ms;
}

std::string WindowsPathFromHost(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path;
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

std::string PathFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  // An empty value counts as missing. ADD_FAILURE does not stop the test, so the caller goes on
  // with an empty path.
  if (!value || !*value) {
    ADD_FAILURE() << "environment variable " << variable << " is not set (run the driver through ctest)";
    return std::string();
  }
  return WindowsPathFromHost(value);
}

bool WaitUntil(const std::function<bool()>& condition, Milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (condition()) return true;
    // One last check at the deadline catches a condition that came true since the check above.
    // Even a zero deadline therefore tests it.
    if (std::chrono::steady_clock::now() >= end) return condition();
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // The assertion leaves only this function; a caller that must stop has to check for the failure
  // itself.
  ASSERT_TRUE(file.good()) << "cannot write " << path;
}

std::vector<std::string> SplitAtLineFeeds(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lineFeed = text.find('\n'); lineFeed != std::string::npos; lineFeed = text.find('\n', start)) {
    lines.push_back(text.substr(start, lineFeed - start));
    start = lineFeed + 1;
  }
  // "a\nb" gives "a" and "b", "a\n" gives just "a", while "\n\n" gives two empty lines.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      // In a CR LF pair the LF finds `current` already empty, so the pair ends one line, not two.
      if (!current.empty()) lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  // compare() clamps the length to the text, so a text shorter than the prefix is simply unequal.
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace e2e
