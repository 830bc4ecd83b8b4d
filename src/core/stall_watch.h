#pragma once
// Whether a connected run's tunnel still answers. A run whose bytes received have not grown for the set
// time while its bytes sent did is stalled, until a byte comes in. The watch works on the counters'
// readings alone, as they arrive: it keeps no clock or timer of its own, so a run without readings (no
// management channel) is never stalled.
#include <cstdint>

namespace corvix {

enum class StallChange { None, Began, Ended };

class StallWatch {
 public:
  // A reading of the run's totals at `nowMs` (a steady clock in milliseconds). `limitSeconds` 0 turns the
  // check off; `connected` false (connecting, reconnecting, stopping) sets it aside. Either way the run is
  // not stalled, and the quiet time starts again at the next reading that counts.
  StallChange Sample(std::uint64_t received, std::uint64_t sent, std::uint64_t nowMs, bool connected,
                     unsigned limitSeconds);

  bool Stalled() const { return stalled_; }
  // Whole seconds without a byte received, as of the last reading; 0 while not stalled.
  std::uint64_t QuietSeconds() const { return stalled_ ? QuietSecondsAt(lastMs_) : 0; }

 private:
  std::uint64_t QuietSecondsAt(std::uint64_t nowMs) const;
  StallChange Reset();

  bool watching_ = false;  // the quiet time has a start
  bool stalled_ = false;
  std::uint64_t received_ = 0;  // the total when a byte last came in
  std::uint64_t sentThen_ = 0;  // bytes sent by that time
  std::uint64_t quietSinceMs_ = 0;
  std::uint64_t lastMs_ = 0;
};

}  // namespace corvix
