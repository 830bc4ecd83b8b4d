#pragma once
// The tray tooltip: the program's name, then who is connected, who is connecting, and for a single
// connection since when and with which address, and what each connected one has carried. The line of a
// stalled connection ends with how long nothing came in, and comes before the others, so the cut at 127
// characters takes the less urgent lines first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "connection_table.h"
#include "ole_date.h"

namespace corvix {

constexpr std::size_t kTooltipCapacity = 127;

struct TooltipTexts {
  std::string title;           // 1001
  std::string connectedTo;     // 1002
  std::string connectingTo;    // 1003
  std::string connectedSince;  // 1004
  std::string assignedIp;      // 1005, a template with one %s
  std::string traffic;         // 1006, a template: name, bytes received, bytes sent
  std::string stalled;         // 1561, a template: the seconds without a byte received
};

struct TooltipEntry {
  ConnectionState state = ConnectionState::Disconnected;
  std::string name;
  double connectedSince = 0.0;
  std::string ip;
  // What the run has carried, when its management channel reports it.
  bool hasTraffic = false;
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
  // Nothing received for `quietSeconds` while bytes went out.
  bool stalled = false;
  std::uint64_t quietSeconds = 0;
};

// The tip, cut to 127 characters.
std::string ComposeTooltip(const std::vector<TooltipEntry>& entries, const TooltipTexts& texts,
                           const MonthNames& abbreviatedMonths);

}  // namespace corvix
