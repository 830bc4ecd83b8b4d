/*
 * Formats route table rows as fixed-width text. FormatRouteRow joins the fields with "|" after the
 * helpers have padded each one; numbers are converted by hand to give the widths and leading zeros
 * of the printf pattern. RouteTableErrorLine makes the line used in place of a listing when the
 * table cannot be read.
 */
#include "route_listing.h"

#include <array>
#include <cstring>

namespace corvix {

namespace {

// Entry 0 is empty and doubles as the name for numbers beyond the table, see NameAt.
constexpr std::array<const char*, 5> kRouteTypeNames = {"", "other", "invalid", "local", "remote"};
constexpr std::array<const char*, 19> kRouteProtocolNames = {
    "",    "OTHER", "LOCAL", "NETMGMT", "ICMP", "EGP",  "GGP",   "HELO",      "RIP",    "IS_IS",
    "ES_IS", "CISCO", "BBN",   "OSPF",    "BGP",  "BOOTP", "AUTO_STAT", "STATIC", "NOT_DOD"};

// The width is a minimum: longer text is returned uncut, so a long name such as "AUTO_STAT" widens
// its column of seven.
std::string PadLeft(std::string text, std::size_t width, char fill = ' ') {
  if (text.size() < width) text.insert(0, width - text.size(), fill);
  return text;
}

// A signed 32-bit value with at least `digits` digits (leading zeros), the sign in front.
std::string Decimal(std::uint32_t value, std::size_t digits) {
  const auto number = static_cast<std::int32_t>(value);
  const bool negative = number < 0;
  // The sign is turned in 64 bits because the positive counterpart of the smallest 32-bit value
  // does not fit in 32 bits.
  std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(number))
                                     : static_cast<std::uint64_t>(number);
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  // Zeros are filled in before the sign is added, so the sign does not count as a digit:
  // 0xFFFFFFFF with five digits gives "-00001".
  text = PadLeft(text, digits, '0');
  return negative ? "-" + text : text;
}

// Eight digits turn 26 into "0000001A". The do loop gives zero one digit before padding.
std::string UpperHex(std::uint32_t value, std::size_t digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return PadLeft(text, digits, '0');
}

const char* NameAt(const auto& names, std::uint32_t index) { return index < names.size() ? names[index] : names[0]; }

}  // namespace

std::string FormatIpAddress(std::uint32_t address) {
  unsigned char octets[4];
  // Copying the bytes in memory order gives the first octet first on any host; shifting the
  // integer would depend on its byte order.
  std::memcpy(octets, &address, sizeof octets);
  std::string text;
  for (unsigned char octet : octets) {
    if (!text.empty()) text += '.';
    text += PadLeft(std::to_string(octet), 3);
  }
  return text;
}

std::string FormatRouteRow(const RouteRow& row) {
  std::string line;
  line += PadLeft(FormatIpAddress(row.destination), 15) + "|";
  line += PadLeft(FormatIpAddress(row.mask), 15) + "|";
  line += PadLeft(FormatIpAddress(row.nextHop), 15) + "|";
  line += UpperHex(row.interfaceIndex, 8) + "|";
  line += PadLeft(NameAt(kRouteTypeNames, row.type), 7) + "|";
  line += "   " + PadLeft(Decimal(row.nextHopAs, 5), 5) + "|";
  line += "    " + PadLeft(NameAt(kRouteProtocolNames, row.protocol), 7) + "|";
  line += "        " + PadLeft(Decimal(row.metric1, 2), 2);
  return line;
}

std::string RouteTableErrorLine(std::string_view systemText) {
  std::size_t end = systemText.size();
  while (end > 0) {
    const auto c = static_cast<unsigned char>(systemText[end - 1]);
    // The comparison is unsigned so that bytes above 127, part of accented letters, are kept.
    // "Access is denied." with a line end becomes "Access is denied".
    if (c > ' ' && c != '.') break;
    --end;
  }
  return std::string(systemText.substr(0, end));
}

}  // namespace corvix
