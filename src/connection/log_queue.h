#pragma once
// Lines waiting for a status window. The output monitor queues lines at pipe speed; the window's thread
// takes them in batches, so one slow rich-edit append never holds the daemon back.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace corvix {

class LogQueue {
 public:
  // Adds a line; true when the queue was idle, so that the window must be told to collect.
  bool Push(std::string line);
  // Takes every waiting line and marks the queue idle.
  std::vector<std::string> TakeAll();

  // Lines shown in this run (the window's trimming counter); a new run starts at 0.
  std::atomic<int> shownLines{0};

 private:
  std::mutex mutex_;
  std::vector<std::string> pending_;
  bool collectRequested_ = false;
};

LogQueue& LogQueueOf(int index);

}  // namespace corvix
