#pragma once
// The text listing of the IPv4 route table that the route check searches: one fixed-format line per
// route row.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvix {

// The fields of a route table row that the listing shows. Addresses are as the system stores them, in
// network byte order: the lowest-addressed byte is the first octet.
struct RouteRow {
  std::uint32_t destination = 0;
  std::uint32_t mask = 0;
  std::uint32_t nextHop = 0;
  std::uint32_t interfaceIndex = 0;
  std::uint32_t type = 0;
  std::uint32_t protocol = 0;
  std::uint32_t nextHopAs = 0;
  std::uint32_t metric1 = 0;
};

inline constexpr const char* kNoRouteEntries = "no entries.";

// Exactly 15 characters: each octet right-aligned in three places, separated by dots.
std::string FormatIpAddress(std::uint32_t address);

// "%15s|%15s|%15s|%8.8X|%7s|   %5.5d|    %7s|        %2.2d" of destination, mask, next hop, interface,
// type name, next-hop AS, protocol name and metric.
std::string FormatRouteRow(const RouteRow& row);

// The one line that stands for a failed table read: the system's text without trailing blanks,
// control characters and full stops.
std::string RouteTableErrorLine(std::string_view systemText);

}  // namespace corvix
