/*
 * Feeds StallWatch made-up traffic readings and checks the change it reports, whether it is
 * stalled and for how long. The watch compares each reading with what it kept from earlier ones,
 * so order matters and every case starts with a new watch. Time comes only from the readings,
 * which lets an hour pass without waiting.
 */
#include "stall_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvix {
namespace {

// A reading of the run's totals every two seconds, as the channel reports them.
struct Reading {
  std::uint64_t ms;
  // Running totals, not amounts since the last reading: an unchanged figure means nothing came in.
  std::uint64_t received;
  std::uint64_t sent;
  bool connected = true;
};

struct Step {
  StallChange change;
  bool stalled;
  // Stays 0 until a stall has begun, even after 8 quiet seconds.
  std::uint64_t quietSeconds;
};

// A stall needs a connected run, the limit reached with nothing received, and bytes sent since the
// last byte came in. Quiet time behaves as if rounded to the nearest second: 9990 ms counts as 10
// and 9400 ms does not.
TEST(StallWatch, NothingReceivedWhileBytesGoOutIsAStallUntilAByteComesIn) {
  constexpr unsigned kLimit = 10;
  using C = StallChange;
  const struct {
    const char* name;
    std::vector<Reading> readings;
    Step last;
    // Comes last so that rows can leave it out; the "off" row sets 0, which disables the watch.
    unsigned limit = kLimit;
  } cases[] = {
      {"still receiving", {{0, 100, 10}, {2000, 200, 20}, {12000, 300, 30}}, {C::None, false, 0}},
      {"quiet for less than the limit", {{0, 100, 10}, {8000, 100, 90}}, {C::None, false, 0}},
      {"quiet for the limit while sending", {{0, 100, 10}, {10000, 100, 90}}, {C::Began, true, 10}},
      // Readings come a few milliseconds early or late.
      {"a reading a little early counts as the tenth second", {{0, 100, 10}, {9990, 100, 90}}, {C::Began, true, 10}},
      {"a reading well before is not", {{0, 100, 10}, {9400, 100, 90}}, {C::None, false, 0}},
      {"the seconds count up while it lasts",
       {{0, 100, 10}, {10000, 100, 20}, {12000, 100, 20}, {14010, 100, 30}},
       {C::None, true, 14}},
      {"quiet both ways is an idle tunnel, not a stall", {{0, 100, 10}, {60000, 100, 10}}, {C::None, false, 0}},
      {"bytes sent before the last byte came in do not count",
       {{0, 100, 10}, {2000, 150, 90}, {30000, 150, 90}},
       {C::None, false, 0}},
      {"a byte received ends it", {{0, 100, 10}, {10000, 100, 90}, {12000, 101, 95}}, {C::Ended, false, 0}},
      {"and the quiet time starts again from there",
       {{0, 100, 10}, {10000, 100, 90}, {12000, 101, 95}, {20000, 101, 99}, {22000, 101, 99}},
       {C::Began, true, 10}},
      {"off", {{0, 100, 10}, {600000, 100, 90}}, {C::None, false, 0}, 0},
      {"not connected yet", {{0, 100, 10, false}, {30000, 100, 90, false}}, {C::None, false, 0}},
      {"the quiet time starts when the run is connected",
       {{0, 100, 10, false}, {8000, 100, 20, false}, {10000, 100, 30}, {18000, 100, 40}},
       {C::None, false, 0}},
      {"a run that leaves Connected is not stalled any more",
       {{0, 100, 10}, {10000, 100, 90}, {12000, 100, 95, false}},
       {C::Ended, false, 0}},
      {"coming back it starts afresh",
       {{0, 100, 10}, {10000, 100, 90}, {12000, 100, 95, false}, {14000, 100, 99}, {22000, 100, 120}},
       {C::None, false, 0}},
      {"a clock that goes back counts as no time", {{10000, 100, 10}, {5000, 100, 90}}, {C::None, false, 0}},
  };
  for (const auto& c : cases) {
    StallWatch watch;
    StallChange change = C::None;
    // Keeps only the last reading's change, so a Began earlier in a row goes unchecked.
    for (const Reading& r : c.readings) change = watch.Sample(r.received, r.sent, r.ms, r.connected, c.limit);
    EXPECT_EQ(change, c.last.change) << c.name;
    EXPECT_EQ(watch.Stalled(), c.last.stalled) << c.name;
    EXPECT_EQ(watch.QuietSeconds(), c.last.quietSeconds) << c.name;
  }
}

// Over a long stall the watch reports its beginning once, however many readings follow.
TEST(StallWatch, AStallBeginsOnce) {
  StallWatch watch;
  // Sets the starting point at time 0, from which the quiet time below is counted.
  watch.Sample(100, 10, 0, true, 30);
  int began = 0;
  for (std::uint64_t ms = 2000; ms <= 3600000; ms += 2000) {
    // The comparison adds 1 for each Began and 0 otherwise.
    began += watch.Sample(100, 10 + ms, ms, true, 30) == StallChange::Began;
  }
  EXPECT_EQ(began, 1);
  EXPECT_EQ(watch.QuietSeconds(), 3600u);
}

}  // namespace
}  // namespace corvix
