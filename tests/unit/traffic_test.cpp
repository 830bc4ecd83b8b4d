/*
 * Checks how raw byte counters become running totals, rates and readable sizes. Two tests feed a
 * TrafficMeter with readings, each a byte count and a time in milliseconds; their order matters
 * because a reading is judged against the one before it. The last test covers the formatting
 * alone.
 */
#include "traffic.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

// A counter that falls is either a restart or a wrap. After a restart the new value is added
// whole: 6000 + 100 + 300 = 6400. For the wrap, 296 bytes were left up to 2^32, so 4294967000 +
// 296 + 200 = 4294967496.
TEST(Traffic, TotalsSurviveRestartsAndWrapsOfTheCounters) {
  const struct {
    const char* name;
    std::vector<std::pair<ByteCount, std::uint64_t>> samples;
    std::uint64_t received, sent;
  } cases[] = {
      {"first reading is the total so far", {{{500, 20}, 0}}, 500, 20},
      {"counters grow", {{{500, 20}, 0}, {{1500, 70}, 1000}}, 1500, 70},
      {"reconnect inside the run starts the counters again",
       {{{5000, 3000}, 0}, {{6000, 3500}, 1000}, {{100, 40}, 2000}, {{400, 90}, 3000}},
       6400, 3590},
      {"32-bit counter wraps", {{{4294967000u, 10}, 0}, {{200, 20}, 1000}}, 4294967496u, 20},
      {"a counter past 32 bits that reads small began again",
       {{{10000000000ull, 0}, 0}, {{300, 0}, 1000}}, 10000000300ull, 0},
      {"totals saturate rather than wrap", {{{UINT64_MAX - 5, 0}, 0}, {{100, 0}, 1000}}, UINT64_MAX, 0},
  };
  for (const auto& c : cases) {
    TrafficMeter meter;
    for (const auto& [count, ms] : c.samples) meter.Sample(count, ms);
    EXPECT_EQ(meter.Received(), c.received) << c.name;
    EXPECT_EQ(meter.Sent(), c.sent) << c.name;
  }
}

// 2000 bytes in 2000 ms give 1000 per second, and 512 give 256.
TEST(Traffic, RatesComeFromTheLastTwoReadings) {
  TrafficMeter meter;
  EXPECT_FALSE(meter.HasSample());
  meter.Sample({1000, 0}, 10000);
  EXPECT_EQ(meter.ReceivedRate(), 0.0);
  meter.Sample({3000, 512}, 12000);
  EXPECT_DOUBLE_EQ(meter.ReceivedRate(), 1000.0);
  EXPECT_DOUBLE_EQ(meter.SentRate(), 256.0);
  meter.Sample({3000, 512}, 12000);  // same instant: no division by zero
  EXPECT_EQ(meter.ReceivedRate(), 0.0);
}

// Digits are cut off, not rounded: 10239 bytes is just under 10 KB and reads "9.99 KB", and
// 1048575 reads "1023 KB". TB is the last unit, so larger sizes only grow in digits.
TEST(Traffic, SizesFromBytesToTerabytes) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {10 * 1024 - 1, "9.99 KB"},
      {123 * 1024, "123 KB"},
      {1048575, "1023 KB"},
      {1048576, "1.00 MB"},
      {5ull << 30, "5.00 GB"},
      {1ull << 40, "1.00 TB"},
      {3000ull << 40, "3000 TB"},
      {UINT64_MAX, "16777215 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(FormatByteRate(0.0), "0 B/s");
  EXPECT_EQ(FormatByteRate(-3.0), "0 B/s");
  EXPECT_EQ(FormatByteRate(2560.0), "2.50 KB/s");
  EXPECT_EQ(FormatByteRate(1e30), FormatByteSize(18000000000000000000ull) + "/s");  // capped, never undefined
}

}  // namespace
}  // namespace corvix
