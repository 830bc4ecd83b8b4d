#include "version_probe.h"

namespace corvix {

namespace {

constexpr std::size_t kMajorDigit = 8;
constexpr std::size_t kMinorDigit = 10;

// The character at `position`, or '\0' past the end: a short line has no digit there.
char CharAt(std::string_view line, std::size_t position) {
  return position < line.size() ? line[position] : '\0';
}

DaemonVersion Version(bool older, std::string_view marker) { return {older, std::string(marker)}; }

// A 2.0 daemon: the betas before beta6 count as older; "betaN " with one digit announced ARP flush.
DaemonVersion DecideTwoZero(std::string_view line) {
  const std::size_t beta = line.find("beta");
  if (beta == std::string_view::npos || CharAt(line, beta + 5) != ' ') return Version(false, kMarkerInitCompleted);
  return Version(CharAt(line, beta + 4) < '6', kMarkerArpFlush);
}

}  // namespace

DaemonVersion DecideDaemonVersion(std::string_view firstLine) {
  switch (CharAt(firstLine, kMajorDigit)) {
    case '2':
      if (CharAt(firstLine, kMinorDigit) != '0') return Version(false, kMarkerInitCompleted);
      return DecideTwoZero(firstLine);
    case '1': return Version(true, kMarkerArpFlush);
    default: return Version(false, kMarkerArpFlush);
  }
}

std::string ProbeWorkingFolder(std::string_view exePath) {
  const std::size_t lastBackslash = exePath.find_last_of('\\');
  // A backslash in first place alone does not name a folder.
  if (lastBackslash == std::string_view::npos || lastBackslash == 0) return std::string();
  return std::string(exePath.substr(0, lastBackslash));
}

}  // namespace corvix
