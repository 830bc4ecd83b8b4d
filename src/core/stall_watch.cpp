#include "stall_watch.h"

namespace corvix {

StallChange StallWatch::Reset() {
  const bool was = stalled_;
  watching_ = false;
  stalled_ = false;
  return was ? StallChange::Ended : StallChange::None;
}

std::uint64_t StallWatch::QuietSecondsAt(std::uint64_t nowMs) const {
  const std::uint64_t quietMs = nowMs > quietSinceMs_ ? nowMs - quietSinceMs_ : 0;
  // Readings come every two seconds with a few milliseconds of jitter: 9.99 s is the tenth second.
  return (quietMs + 500) / 1000;
}

StallChange StallWatch::Sample(std::uint64_t received, std::uint64_t sent, std::uint64_t nowMs, bool connected,
                               unsigned limitSeconds) {
  if (!connected || limitSeconds == 0) return Reset();
  lastMs_ = nowMs;
  if (!watching_ || received != received_) {
    // The first reading that counts, or a byte came in: the quiet time starts here.
    const bool was = stalled_;
    watching_ = true;
    stalled_ = false;
    received_ = received;
    sentThen_ = sent;
    quietSinceMs_ = nowMs;
    return was ? StallChange::Ended : StallChange::None;
  }
  // A tunnel that carries nothing either way is idle, not stalled.
  if (stalled_ || sent <= sentThen_ || QuietSecondsAt(nowMs) < limitSeconds) return StallChange::None;
  stalled_ = true;
  return StallChange::Began;
}

}  // namespace corvix
