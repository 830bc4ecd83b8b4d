#pragma once
// Keeps the status window's log near 500 lines: each time its count passes 500 the first 10 lines go.
// Lines are appended in batches; this works out the same result as appending them one by one.
#include <cstddef>

namespace corvix {

constexpr int kMaxShownLines = 500;
constexpr int kTrimmedLines = 10;

struct LogAppendPlan {
  int removeFromWindow = 0;     // lines to delete at the top of the window before appending
  std::size_t skipPending = 0;  // pending lines that would have been trimmed at once: not appended
  int shownCount = 0;           // the counter after the batch
};

LogAppendPlan PlanLogAppend(int shownCount, std::size_t pendingLines);

}  // namespace corvix
