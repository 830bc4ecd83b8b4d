#pragma once
// Lines waiting for a status window. The output monitor queues lines at pipe speed; the main thread
// takes them in batches, so one slow rich-edit append never holds the daemon back. A window never shows
// more than its last kMaxShownLines lines, so only the newest lines are kept; their slots are reused, so a
// flood costs no allocation per line.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corvix {

class LogQueue {
 public:
  // Adds a line; true when the queue was idle, so that the window must be told to collect.
  bool Push(std::string_view line);
  // Takes the waiting lines and marks the queue idle. `lines` gets the newest of them (at most
  // kMaxShownLines, oldest first); the result counts every line queued since the last take. The strings
  // are swapped with the queue's slots, so passing the same vector again recycles their buffers.
  std::size_t TakeAll(std::vector<std::string>& lines);

  // Lines shown in this run (the window's trimming counter); a new run starts at 0.
  std::atomic<int> shownLines{0};

 private:
  std::mutex mutex_;
  std::vector<std::string> slots_;  // a ring, made on the first line
  std::size_t next_ = 0;            // the slot of the next line
  std::size_t pending_ = 0;
  bool collectRequested_ = false;
};

LogQueue& LogQueueOf(int index);

}  // namespace corvix
