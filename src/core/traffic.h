#pragma once
// What a run has carried: the daemon's byte counters summed over the run, and the rate of each direction.
// The daemon's counters start again at zero when it restarts inside the run (a reconnect), and a 32-bit
// counter wraps: neither makes the totals go back.
#include <cstdint>
#include <string>

#include "management_lines.h"

namespace corvix {

class TrafficMeter {
 public:
  // A reading of the daemon's counters taken at `nowMs` (any steady clock in milliseconds).
  void Sample(ByteCount count, std::uint64_t nowMs);

  std::uint64_t Received() const { return received_; }
  std::uint64_t Sent() const { return sent_; }
  // Bytes per second between the last two readings; 0 before the second.
  double ReceivedRate() const { return receivedRate_; }
  double SentRate() const { return sentRate_; }
  bool HasSample() const { return sampled_; }

 private:
  std::uint64_t received_ = 0;
  std::uint64_t sent_ = 0;
  ByteCount last_;
  std::uint64_t lastMs_ = 0;
  double receivedRate_ = 0.0;
  double sentRate_ = 0.0;
  bool sampled_ = false;
};

// What a counter grew by from `last` to `now`: a smaller reading is a counter that began again, or a 32-bit
// counter that wrapped.
std::uint64_t CounterGrowth(std::uint64_t last, std::uint64_t now);

// "0 B", "1023 B", "1.0 KB", "12.5 MB", "3.20 GB" ... up to TB, in units of 1024 as Windows shows sizes.
std::string FormatByteSize(std::uint64_t bytes);
// The same per second: "12.5 KB/s".
std::string FormatByteRate(double bytesPerSecond);

}  // namespace corvix
