#pragma once
// The rates of a run's last five minutes, for the status window's graph: one slot for each two seconds of
// a steady clock, in a fixed ring. A reading takes the slot of its time (a later one in the same slot
// replaces it) and allocates nothing; a slot no reading of the run came in stays empty, which the graph
// shows as a gap.
#include <array>
#include <cstddef>
#include <cstdint>

namespace corvix {

class RateRing {
 public:
  static constexpr std::uint64_t kSlotMs = 2000;
  static constexpr std::size_t kSlots = 150;  // five minutes

  struct Rates {
    float received = 0.0f;  // bytes per second
    float sent = 0.0f;
  };

  // A new run: what earlier runs left is gone.
  void Clear();
  void Add(std::uint64_t nowMs, double receivedRate, double sentRate);

  bool Empty() const { return !any_; }
  // The slot of the newest reading (the right edge of the graph).
  std::uint64_t NewestSlot() const { return newest_; }
  // The rates of slot `slot` when a reading of this run came in it and it is within the last five minutes.
  const Rates* At(std::uint64_t slot) const;

 private:
  struct Entry {
    std::uint64_t slot = 0;
    Rates rates;
  };
  std::array<Entry, kSlots> entries_{};
  std::uint64_t first_ = 0;  // the first slot of the run: entries before it are another run's
  std::uint64_t newest_ = 0;
  bool any_ = false;
};

}  // namespace corvix
