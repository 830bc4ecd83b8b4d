#include "traffic.h"

#include <array>

namespace corvix {

namespace {

constexpr std::uint64_t k32BitRange = std::uint64_t{1} << 32;

// Saturates rather than wrapping: a total that overflowed would read as almost nothing.
std::uint64_t AddSaturating(std::uint64_t total, std::uint64_t growth) {
  return total > UINT64_MAX - growth ? UINT64_MAX : total + growth;
}

double RateOf(std::uint64_t growth, std::uint64_t elapsedMs) {
  return elapsedMs == 0 ? 0.0 : static_cast<double>(growth) * 1000.0 / static_cast<double>(elapsedMs);
}

}  // namespace

std::uint64_t CounterGrowth(std::uint64_t last, std::uint64_t now) {
  if (now >= last) return now - last;
  // A 32-bit counter near its end that reads small again has wrapped; anything else began again.
  if (last < k32BitRange && last >= k32BitRange / 2 && now < k32BitRange / 2) return k32BitRange - last + now;
  return now;
}

void TrafficMeter::Sample(ByteCount count, std::uint64_t nowMs) {
  if (!sampled_) {
    // The first reading of the run is all it carried so far.
    received_ = count.received;
    sent_ = count.sent;
  } else {
    const std::uint64_t receivedGrowth = CounterGrowth(last_.received, count.received);
    const std::uint64_t sentGrowth = CounterGrowth(last_.sent, count.sent);
    received_ = AddSaturating(received_, receivedGrowth);
    sent_ = AddSaturating(sent_, sentGrowth);
    const std::uint64_t elapsed = nowMs > lastMs_ ? nowMs - lastMs_ : 0;
    receivedRate_ = RateOf(receivedGrowth, elapsed);
    sentRate_ = RateOf(sentGrowth, elapsed);
  }
  last_ = count;
  lastMs_ = nowMs;
  sampled_ = true;
}

std::string FormatByteSize(std::uint64_t bytes) {
  static constexpr std::array<const char*, 5> kUnits{"B", "KB", "MB", "GB", "TB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  std::size_t unit = 1;
  while (unit + 1 < kUnits.size() && (bytes >> (10 * unit)) >= 1024) ++unit;
  // Three significant digits, cut rather than rounded as Explorer shows sizes; whole numbers from 100 up.
  const unsigned shift = static_cast<unsigned>(10 * unit);
  const std::uint64_t whole = bytes >> shift;
  const std::uint64_t rest = bytes & ((std::uint64_t{1} << shift) - 1);
  const int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
  std::string text = std::to_string(whole);
  if (decimals > 0) {
    const std::uint64_t scale = decimals == 2 ? 100 : 10;
    std::string fraction = std::to_string((rest * scale) >> shift);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    text += "." + fraction;
  }
  return text + " " + kUnits[unit];
}

std::string FormatByteRate(double bytesPerSecond) {
  if (!(bytesPerSecond > 0.0)) return "0 B/s";
  const double capped = bytesPerSecond > 1.8e19 ? 1.8e19 : bytesPerSecond;
  return FormatByteSize(static_cast<std::uint64_t>(capped)) + "/s";
}

}  // namespace corvix
