#include "rate_ring.h"

namespace corvix {

namespace {

// Rates beyond a float's range are drawn at the top anyway; a float keeps the ring small.
float AsFloat(double rate) {
  if (!(rate > 0.0)) return 0.0f;
  return rate > 3.0e38 ? 3.0e38f : static_cast<float>(rate);
}

}  // namespace

void RateRing::Clear() {
  any_ = false;
  first_ = 0;
  newest_ = 0;
}

void RateRing::Add(std::uint64_t nowMs, double receivedRate, double sentRate) {
  const std::uint64_t slot = nowMs / kSlotMs;
  // A clock that went back would overwrite newer slots with older readings.
  if (any_ && slot < newest_) return;
  if (!any_) first_ = slot;
  any_ = true;
  newest_ = slot;
  Entry& entry = entries_[slot % kSlots];
  entry.slot = slot;
  entry.rates = {AsFloat(receivedRate), AsFloat(sentRate)};
}

const RateRing::Rates* RateRing::At(std::uint64_t slot) const {
  if (!any_ || slot < first_ || slot > newest_ || newest_ - slot >= kSlots) return nullptr;
  const Entry& entry = entries_[slot % kSlots];
  return entry.slot == slot ? &entry.rates : nullptr;
}

}  // namespace corvix
