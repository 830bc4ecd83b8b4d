#include "traffic_plot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection_table.h"

namespace corvix {
namespace {

constexpr std::uint64_t kKB = 1024;
constexpr std::uint64_t kGB = kKB * kKB * kKB;

// A plot 150 pixels wide (one per slot) and 101 high (a row per hundredth of the scale's top).
constexpr int kWidth = 150;
constexpr int kHeight = 101;

struct Reading {
  ByteCount count;
  std::uint64_t ms;
};

// The readings as the channel takes them: through the run's traffic, whose meter gives the ring its rates.
TrafficPlot PlotOf(const std::vector<Reading>& readings) {
  GuardedTraffic traffic;
  traffic.Begin();
  traffic.Open();
  for (const Reading& r : readings) traffic.Sample(r.count, r.ms);
  RateRing rates;
  if (!traffic.CopyRates(rates)) return {};
  return PlotTraffic(rates, kWidth, kHeight);
}

std::vector<PlotPoint> Points(const PlotLine& line) { return {line.points.begin(), line.points.begin() + line.count}; }

std::vector<std::size_t> RunStarts(const PlotLine& line) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < line.count; ++i) {
    if (line.startsRun[i]) starts.push_back(i);
  }
  return starts;
}

TEST(TrafficPlot, ReadingsBecomeTwoLinesUnderARoundTop) {
  const struct {
    const char* name;
    std::vector<Reading> readings;
    std::string top;
    std::vector<PlotPoint> received;
    std::vector<PlotPoint> sent;
    std::vector<std::size_t> runStarts;
  } cases[] = {
      {"the first reading has no rate yet", {{{500, 20}, 0}}, "", {}, {}, {}},
      {"steady: the newest reading at the right edge",
       {{{0, 0}, 0}, {{2 * kKB, kKB}, 2000}, {{4 * kKB, 2 * kKB}, 4000}},
       "1 KB/s",
       {{148, 0}, {149, 0}},
       {{148, 50}, {149, 50}},
       {0}},
      // The reading after the gap carries the average over it; the slots without one stay empty.
      {"a gap in readings breaks the lines",
       {{{0, 0}, 0}, {{2 * kKB, 0}, 2000}, {{4 * kKB, 0}, 4000}, {{30 * kKB, 0}, 30000}, {{32 * kKB, 0}, 32000}},
       "1 KB/s",
       {{134, 0}, {135, 0}, {148, 0}, {149, 0}},
       {{134, 100}, {135, 100}, {148, 100}, {149, 100}},
       {0, 2}},
      // Readings two seconds apart give or take a few milliseconds: now and then one skips a slot.
      {"a reading a little late is no gap",
       {{{1024, 0}, 1000}, {{3072, 0}, 3000}, {{6016, 0}, 5875}, {{8320, 0}, 8125}, {{10240, 0}, 10000}},
       "1 KB/s",
       {{145, 0}, {146, 0}, {148, 0}, {149, 0}},
       {{145, 100}, {146, 100}, {148, 100}, {149, 100}},
       {0}},
      // The daemon restarted inside the run and counts from zero again: no negative or huge rate.
      {"a restart inside the run",
       {{{5000, 3000}, 0}, {{6000, 3500}, 2000}, {{100, 40}, 4000}, {{400, 90}, 6000}},
       "500 B/s",
       {{147, 0}, {148, 90}, {149, 70}},
       {{147, 50}, {148, 96}, {149, 95}},
       {0}},
      // A million times the rate: the scale takes it, and the small rates lie on the bottom edge.
      {"a rate that jumps by a million times",
       {{{0, 0}, 0},
        {{2 * kKB, 0}, 2000},
        {{2 * kKB + 2'000'000 * kKB, 0}, 4000},
        {{4 * kKB + 2'000'000 * kKB, 0}, 6000}},
       "1 GB/s",
       {{147, 100}, {148, 5}, {149, 100}},
       {{147, 100}, {148, 100}, {149, 100}},
       {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TrafficPlot plot = PlotOf(c.readings);
    EXPECT_EQ(c.top.empty() ? std::string() : FormatScaleTop(plot.top), c.top);
    EXPECT_EQ(Points(plot.received), c.received);
    EXPECT_EQ(Points(plot.sent), c.sent);
    EXPECT_EQ(RunStarts(plot.received), c.runStarts);
    EXPECT_EQ(RunStarts(plot.sent), c.runStarts);
  }
}

// Five minutes after the jump it has left the graph, and the scale comes back down.
TEST(TrafficPlot, ShowsTheLastFiveMinutesOnly) {
  std::vector<Reading> readings = {{{0, 0}, 0}, {{kGB, 0}, 2000}};
  std::uint64_t received = kGB;
  for (std::uint64_t ms = 4000; ms <= 2000 + 150 * 2000; ms += 2000) readings.push_back({{received += 2 * kKB, 0}, ms});
  const TrafficPlot plot = PlotOf(readings);
  EXPECT_EQ(FormatScaleTop(plot.top), "1 KB/s");
  EXPECT_EQ(plot.received.count, 150u);
  EXPECT_EQ(plot.received.points[0], (PlotPoint{0, 0}));
  readings.pop_back();
  EXPECT_EQ(FormatScaleTop(PlotOf(readings).top), "600 MB/s") << "one slot earlier the jump was still in sight";
}

// A new run starts an empty graph; readings in one slot leave the later one; a clock that went back is
// not drawn over newer readings.
TEST(RateRing, KeepsOneReadingPerSlotOfThisRun) {
  RateRing ring;
  EXPECT_TRUE(ring.Empty());
  ring.Add(10000, 1, 2);
  ring.Add(11000, 3, 4);
  ring.Add(12000, 5, 6);
  ring.Add(9000, 7, 8);
  ASSERT_NE(ring.At(5), nullptr);
  EXPECT_EQ(ring.At(5)->received, 3.0f);
  EXPECT_EQ(ring.At(6)->sent, 6.0f);
  EXPECT_EQ(ring.At(4), nullptr);
  ring.Clear();
  EXPECT_TRUE(ring.Empty());
  ring.Add(14000, 9, 9);
  EXPECT_EQ(ring.At(5), nullptr) << "the earlier run's reading";
  EXPECT_EQ(ring.At(6), nullptr) << "the earlier run's reading";
  EXPECT_EQ(ring.At(7)->received, 9.0f);
  ring.Add(14000 + 150 * RateRing::kSlotMs, 1, 1);
  EXPECT_EQ(ring.At(7), nullptr) << "five minutes old";
}

TEST(TrafficPlot, TheScalesTopIsARoundRate) {
  const struct {
    double highest;
    const char* top;
  } cases[] = {
      {0, "1 KB/s"},
      {-5, "1 KB/s"},
      {1, "1 B/s"},
      {499, "500 B/s"},
      {801, "1 KB/s"},
      {1024, "1 KB/s"},
      {1025, "2 KB/s"},
      {205.0 * kKB, "300 KB/s"},
      {3.7 * kKB * kKB, "4 MB/s"},
      {600.0 * kKB * kKB, "600 MB/s"},
      {750.0 * kKB * kKB, "800 MB/s"},
      {900.0 * kKB * kKB, "1 GB/s"},
      {1e15, "909 TB/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatScaleTop(ScaleTop(c.highest)), c.top) << c.highest;
  EXPECT_GE(ScaleTop(1e30), 1e30) << "beyond every step the scale still holds it";
}

// A box of no size or a ring without readings gives no points, and no point leaves the box.
TEST(TrafficPlot, EveryPointLiesInTheBox) {
  RateRing ring;
  EXPECT_EQ(PlotTraffic(ring, 100, 50).received.count, 0u);
  for (std::uint64_t slot = 0; slot < 400; slot += 3) ring.Add(slot * RateRing::kSlotMs, slot * 1e6, 1e38 * slot);
  EXPECT_EQ(PlotTraffic(ring, 0, 50).received.count, 0u);
  EXPECT_EQ(PlotTraffic(ring, 100, 0).received.count, 0u);
  for (const auto& [width, height] : {std::pair{1, 1}, {2, 3}, {37, 11}, {1000, 400}}) {
    const TrafficPlot plot = PlotTraffic(ring, width, height);
    EXPECT_EQ(plot.received.count, 50u);
    for (const PlotLine* line : {&plot.received, &plot.sent}) {
      for (std::size_t i = 0; i < line->count; ++i) {
        EXPECT_TRUE(line->points[i].x >= 0 && line->points[i].x < width) << width << " x " << height;
        EXPECT_TRUE(line->points[i].y >= 0 && line->points[i].y < height) << width << " x " << height;
      }
    }
  }
}

}  // namespace
}  // namespace corvix
