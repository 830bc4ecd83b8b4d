#pragma once
// The tray tooltip: the program's name, then who is connected, who is connecting, and for a single
// connection since when and with which address.
#include <cstddef>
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
};

struct TooltipEntry {
  ConnectionState state = ConnectionState::Disconnected;
  std::string name;
  double connectedSince = 0.0;
  std::string ip;
};

// The tip, cut to 127 characters.
std::string ComposeTooltip(const std::vector<TooltipEntry>& entries, const TooltipTexts& texts,
                           const MonthNames& abbreviatedMonths);

}  // namespace corvix
