#pragma once
// The status window's traffic graph as figures: the last five minutes of received and sent rates as two
// lines in a box of the given size, under a scale whose top is a round rate. The window only draws them.
#include <array>
#include <cstddef>
#include <string>

#include "rate_ring.h"

namespace corvix {

struct PlotPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

// One line of the graph: its points from the oldest reading to the newest. A point that starts a run of
// readings (the first, or the first after a gap: more than one slot without a reading) is not joined to
// the one before it.
struct PlotLine {
  std::array<PlotPoint, RateRing::kSlots> points{};
  std::array<bool, RateRing::kSlots> startsRun{};
  std::size_t count = 0;
};

struct TrafficPlot {
  double top = 0.0;  // bytes per second at the top edge
  PlotLine received;
  PlotLine sent;
};

// The plot in a box `width` x `height` pixels (x to the right, y down; the newest slot at the right edge,
// zero at the bottom edge). Nothing in an empty ring or a box of no size.
TrafficPlot PlotTraffic(const RateRing& ring, int width, int height);

// The scale's top for rates up to `highest`: the least round number (1, 2, 3, 4, 5, 6, 8, 10, 15, 20 ... 600, 800)
// of bytes, KB, MB, GB or TB per second (units of 1024) that is not below it; 1 KB/s when there is nothing.
double ScaleTop(double highest);
// "500 B/s", "2 KB/s", "10 MB/s": a top ScaleTop chose, as written at the graph's corner.
std::string FormatScaleTop(double top);

}  // namespace corvix
