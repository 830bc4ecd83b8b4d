/*
 * Passes lines between threads through a ring of strings under one mutex. Push returns true only
 * for the first line after a take, so one notice covers a whole batch.
 */
#include "log_queue.h"

#include <algorithm>
#include <array>
#include <utility>

#include "log_window.h"
#include "settings.h"

namespace corvix {

namespace {
constexpr std::size_t kSlots = kMaxShownLines;
}

bool LogQueue::Push(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (slots_.empty()) slots_.resize(kSlots);
  slots_[next_].assign(line);
  next_ = (next_ + 1) % kSlots;
  ++pending_;
  const bool wasIdle = !collectRequested_;
  collectRequested_ = true;
  return wasIdle;
}

std::size_t LogQueue::TakeAll(std::vector<std::string>& lines) {
  std::lock_guard lock(mutex_);
  const std::size_t kept = std::min(pending_, kSlots);
  lines.resize(kept);
  // With next_ at 3 and 5 lines kept, the oldest is in slot 498; adding kSlots first keeps the
  // unsigned subtraction from wrapping.
  const std::size_t first = (next_ + kSlots - kept) % kSlots;
  for (std::size_t i = 0; i < kept; ++i) lines[i].swap(slots_[(first + i) % kSlots]);
  collectRequested_ = false;
  return std::exchange(pending_, 0);
}

LogQueue& LogQueueOf(int index) {
  static std::array<LogQueue, kMaxConnections> queues;
  return queues[static_cast<std::size_t>(index)];
}

}  // namespace corvix
