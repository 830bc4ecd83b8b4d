#pragma once
// Keeps the status window's log near 500 lines: each time its count passes 500 the first 10 lines go.
// Lines are appended in batches; this works out the same result as appending them one by one.
#include <cstddef>
#include <string>
#include <vector>

namespace corvix {

constexpr int kMaxShownLines = 500;
constexpr int kTrimmedLines = 10;

struct LogAppendPlan {
  int removeFromWindow = 0;     // lines to delete at the top of the window before appending
  std::size_t skipPending = 0;  // pending lines that would have been trimmed at once: not appended
  int shownCount = 0;           // the counter after the batch
};

LogAppendPlan PlanLogAppend(int shownCount, std::size_t pendingLines);

// The batch's text from line `first` on, each line followed by CR LF. The
// window takes the text as a C string, so a NUL byte a daemon wrote becomes a
// blank instead of ending the batch there.
std::string JoinShownLines(const std::vector<std::string>& lines, std::size_t first);

}  // namespace corvix
