/*
 * Checks that a time stamp in front of a daemon line is recognised and cut off, and that the stamp
 * the program writes itself is recognised in the same way.
 */
#include "daemon_message.h"

#include <gtest/gtest.h>

#include <string>

namespace corvix {
namespace {

// A stamp counts only when it is complete and a space and more text follow; otherwise the line
// comes back unchanged, as with "10:00:0x rest" or a stamp standing alone.
TEST(DaemonMessageOf, SkipsTheTimeStampTheDaemonPutsFirst) {
  const struct {
    std::string line;
    std::string message;
  } cases[] = {
      {"2026-12-18 10:00:00 Initialization Sequence Completed", "Initialization Sequence Completed"},
      {"2026-12-18 10:00:00 us=123456 TLS: Initial packet", "TLS: Initial packet"},
      {"Fri Dec 18 10:00:00 2026 UDPv4 link remote", "UDPv4 link remote"},
      {"Tue Dec  8 10:00:00 2026 UDPv4 link remote", "UDPv4 link remote"},
      {"1734516000.123456 1 MANAGEMENT: >STATE", "MANAGEMENT: >STATE"},
      {"1734516000.123456 a0 x", "x"},
      // No time stamp (--suppress-timestamps), or something that only looks like one.
      {"Initialization Sequence Completed", "Initialization Sequence Completed"},
      {"2026-12-18 10:00:00", "2026-12-18 10:00:00"},
      {"2026-12-18 10:00:0x rest", "2026-12-18 10:00:0x rest"},
      {"2026-12-18 10:00:00us=1 rest", "2026-12-18 10:00:00us=1 rest"},
      {"12.5 rest", "12.5 rest"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DaemonMessageOf(c.line), c.message) << c.line;
}

// Single digits are padded to two, so 9:03:07 becomes 09:03:07. The closing space belongs to the
// stamp, so a message can be appended directly and still be split off again.
TEST(DaemonTimeStamp, WritesTheDaemonsOwnStampWhichReadsAsOne) {
  const std::string stamp = DaemonTimeStamp({2026, 1, 5, 9, 3, 7});
  EXPECT_EQ(stamp, "2026-01-05 09:03:07 ");
  EXPECT_EQ(DaemonMessageOf(stamp + "Initialization Sequence Completed"), "Initialization Sequence Completed");
  // 2026-12-18 10:00:00 UTC
  const CalendarTime utc = CalendarFromOleDate(OleDateFromUnixTime(1797588000));
  EXPECT_EQ(DaemonTimeStamp(utc), "2026-12-18 10:00:00 ");
}

}  // namespace
}  // namespace corvix
