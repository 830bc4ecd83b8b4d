#include "traffic_plot.h"

#include <algorithm>
#include <cmath>

namespace corvix {

namespace {

constexpr std::array<const char*, 5> kUnits{"B", "KB", "MB", "GB", "TB"};
// Round steps close together: from 10 on the highest rate takes two thirds of the height at least.
constexpr std::array<double, 23> kSteps{1,  2,  3,  4,   5,   6,   8,   10,  15,  20,  30, 40,
                                        50, 60, 80, 100, 150, 200, 300, 400, 500, 600, 800};
constexpr double kEmptyTop = 1024.0;

int Row(double rate, double top, int height) {
  const double share = std::clamp(rate / top, 0.0, 1.0);
  return (height - 1) - static_cast<int>(std::lround(share * (height - 1)));
}

void AddPoint(PlotLine& line, PlotPoint point, bool startsRun) {
  line.points[line.count] = point;
  line.startsRun[line.count] = startsRun;
  ++line.count;
}

}  // namespace

double ScaleTop(double highest) {
  if (!(highest > 0.0)) return kEmptyTop;
  double unit = 1.0;
  for (std::size_t u = 0; u < kUnits.size(); ++u, unit *= 1024.0) {
    for (const double step : kSteps) {
      if (step * unit >= highest) return step * unit;
    }
  }
  // Beyond 500 TB/s: no link carries that, but the scale still holds it.
  return highest;
}

std::string FormatScaleTop(double top) {
  std::size_t unit = 0;
  while (unit + 1 < kUnits.size() && top >= 1024.0) {
    top /= 1024.0;
    ++unit;
  }
  return std::to_string(static_cast<unsigned long long>(std::llround(top))) + " " + kUnits[unit] + "/s";
}

TrafficPlot PlotTraffic(const RateRing& ring, int width, int height) {
  TrafficPlot plot;
  if (ring.Empty() || width <= 0 || height <= 0) return plot;
  const std::uint64_t newest = ring.NewestSlot();
  const std::uint64_t oldest = newest >= RateRing::kSlots - 1 ? newest - (RateRing::kSlots - 1) : 0;
  double highest = 0.0;
  for (std::uint64_t slot = oldest; slot <= newest; ++slot) {
    if (const RateRing::Rates* rates = ring.At(slot)) {
      highest = std::max({highest, double{rates->received}, double{rates->sent}});
    }
  }
  plot.top = ScaleTop(highest);
  // The newest slot at the right edge, the one five minutes before it at the left.
  const double step = static_cast<double>(width - 1) / static_cast<double>(RateRing::kSlots - 1);
  // Readings come every two seconds give or take a little, so one now and then falls into the slot after
  // its own and leaves one empty: only a longer silence is a gap.
  constexpr std::uint64_t kLongestStep = 2;
  std::uint64_t previous = 0;
  bool any = false;
  for (std::uint64_t slot = oldest; slot <= newest; ++slot) {
    const RateRing::Rates* rates = ring.At(slot);
    if (rates == nullptr) continue;
    const bool startsRun = !any || slot - previous > kLongestStep;
    const int x = (width - 1) - static_cast<int>(std::lround(static_cast<double>(newest - slot) * step));
    AddPoint(plot.received, {x, Row(rates->received, plot.top, height)}, startsRun);
    AddPoint(plot.sent, {x, Row(rates->sent, plot.top, height)}, startsRun);
    previous = slot;
    any = true;
  }
  return plot;
}

}  // namespace corvix
