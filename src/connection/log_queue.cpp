/*
 * Hands lines between threads in batches under one lock, with one wake-up per batch.
 */
#include "log_queue.h"

#include <array>
#include <utility>

#include "settings.h"

namespace corvix {

bool LogQueue::Push(std::string line) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(line));
  const bool wasIdle = !collectRequested_;
  collectRequested_ = true;
  return wasIdle;
}

std::vector<std::string> LogQueue::TakeAll() {
  std::lock_guard lock(mutex_);
  // Cleared under the lock that empties the list, so the next Push returns true again.
  collectRequested_ = false;
  return std::exchange(pending_, {});
}

LogQueue& LogQueueOf(int index) {
  static std::array<LogQueue, kMaxConnections> queues;
  return queues[static_cast<std::size_t>(index)];
}

}  // namespace corvix
