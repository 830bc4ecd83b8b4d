#pragma once
// What the daemon's "--version" line says about its age and about the text that marks a tunnel as up.
#include <string>
#include <string_view>

namespace corvix {

inline constexpr std::string_view kMarkerArpFlush = "Successful ARP Flush";
inline constexpr std::string_view kMarkerInitCompleted = "Initialization Sequence Completed";

struct DaemonVersion {
  bool older = false;  // older than 2.0-beta6: one connection at a time, fixed exit event
  std::string connectedMarker;
};

DaemonVersion DecideDaemonVersion(std::string_view firstLine);

// The daemon's folder: exe_path cut at its last backslash (one at position 1 or later); empty when none.
std::string ProbeWorkingFolder(std::string_view exePath);

}  // namespace corvix
