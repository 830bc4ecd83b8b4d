#pragma once
// The tray tooltip: the program's name, then who is connected, who is connecting, and for a single
// connection since when and with which address, and what each connected one has carried.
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
};

// The tip, cut to 127 characters.
std::string ComposeTooltip(const std::vector<TooltipEntry>& entries, const TooltipTexts& texts,
                           const MonthNames& abbreviatedMonths);

}  // namespace corvix
