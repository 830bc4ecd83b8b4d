/*
 * Checks the text form of the system's route table: single addresses, whole rows, and the line
 * made from an error text. Rows are built from addresses in the system's byte order and compared
 * character by character, because the fixed layout is what a search of the listing relies on.
 */
#include "route_listing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace corvix {
namespace {

// An address as the system stores it: the first octet in the lowest-addressed byte.
std::uint32_t Address(unsigned a, unsigned b, unsigned c, unsigned d) {
  const unsigned char octets[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                   static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
  std::uint32_t value = 0;
  std::memcpy(&value, octets, sizeof value);
  return value;
}

TEST(FormatIpAddress, ThreePlacesPerOctet) {
  const struct {
    std::uint32_t address;
    const char* text;
  } cases[] = {
      {Address(10, 8, 0, 1), " 10.  8.  0.  1"},
      {Address(255, 255, 255, 255), "255.255.255.255"},
      {Address(0, 0, 0, 0), "  0.  0.  0.  0"},
      {Address(192, 168, 1, 1), "192.168.  1.  1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatIpAddress(c.address), c.text);
    // Four octets of three places and three dots make 15, so the address columns line up.
    EXPECT_EQ(FormatIpAddress(c.address).size(), 15u);
  }
}

// The row holds the protocol before the five-digit number, the line shows them the other way
// round: 3, 0 becomes "00000" and then "NETMGMT". Numbers are padded with zeros behind a fixed run
// of blanks, so 123456 widens its column instead of being cut, and 0xFFFFFFFF prints as -00001 or
// -01.
TEST(FormatRouteRow, FixedColumns) {
  const struct {
    RouteRow row;
    const char* line;
  } cases[] = {
      {{Address(0, 0, 0, 0), Address(0, 0, 0, 0), Address(192, 168, 1, 1), 3, 4, 3, 0, 20},
       "  0.  0.  0.  0|  0.  0.  0.  0|192.168.  1.  1|00000003| remote|   00000|    NETMGMT|        20"},
      // Unknown type: seven blanks; a long protocol name takes its full length; large numbers are signed.
      {{Address(203, 0, 113, 7), Address(255, 255, 255, 255), Address(10, 8, 0, 5), 0xABCDEF12u, 7, 16, 65001, 5},
       "203.  0.113.  7|255.255.255.255| 10.  8.  0.  5|ABCDEF12|       |   65001|    AUTO_STAT|        05"},
      {{Address(10, 0, 0, 0), Address(255, 0, 0, 0), Address(0, 0, 0, 0), 1, 3, 99, 0xFFFFFFFFu, 0xFFFFFFFFu},
       " 10.  0.  0.  0|255.  0.  0.  0|  0.  0.  0.  0|00000001|  local|   -00001|           |        -01"},
      {{Address(1, 2, 3, 4), Address(1, 2, 3, 4), Address(1, 2, 3, 4), 0x1F, 1, 18, 123456, 100},
       "  1.  2.  3.  4|  1.  2.  3.  4|  1.  2.  3.  4|0000001F|  other|   123456|    NOT_DOD|        100"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRouteRow(c.row), c.line);
}

TEST(FormatRouteRow, SearchedWithoutBlanks) {
  std::string line =
      FormatRouteRow({Address(0, 0, 0, 0), Address(0, 0, 0, 0), Address(192, 168, 1, 1), 3, 4, 3, 0, 20});
  // Only the blanks go; the zeros that pad the numbers stay, so a search text must include them.
  std::erase(line, ' ');
  EXPECT_EQ(line, "0.0.0.0|0.0.0.0|192.168.1.1|00000003|remote|00000|NETMGMT|20");
}

// Trimming works from the end and takes the three kinds in any mix, since the stop may sit behind
// a blank and a line break. The stop inside "a. b" stays, and a text of nothing else becomes
// empty.
TEST(RouteTableErrorLine, DropsTrailingBlanksControlsAndStops) {
  EXPECT_EQ(RouteTableErrorLine("The parameter is incorrect. \r\n"), "The parameter is incorrect");
  EXPECT_EQ(RouteTableErrorLine("Access denied..."), "Access denied");
  EXPECT_EQ(RouteTableErrorLine("a. b"), "a. b");
  EXPECT_EQ(RouteTableErrorLine(" .\r\n"), "");
}

}  // namespace
}  // namespace corvix
