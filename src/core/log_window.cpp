#include "log_window.h"

#include <algorithm>

namespace corvix {

namespace {

// The counter after appending one line at a time: each pass above the limit trims one block.
int CounterAfter(int shownCount, std::size_t pendingLines) {
  int counter = shownCount;
  for (std::size_t i = 0; i < pendingLines; ++i) {
    ++counter;
    if (counter > kMaxShownLines) counter -= kTrimmedLines;
  }
  return counter;
}

}  // namespace

// The window always holds the last `counter` lines of everything appended, since trims only ever take
// the oldest lines; so the batch drops the same number of lines from the front of old + pending.
LogAppendPlan PlanLogAppend(int shownCount, std::size_t pendingLines) {
  LogAppendPlan plan;
  plan.shownCount = CounterAfter(shownCount, pendingLines);
  const long long before = shownCount;
  const long long dropped = before + static_cast<long long>(pendingLines) - plan.shownCount;
  plan.removeFromWindow = static_cast<int>(std::min(dropped, before));
  plan.skipPending = static_cast<std::size_t>(dropped - plan.removeFromWindow);
  return plan;
}

std::string JoinShownLines(const std::vector<std::string>& lines, std::size_t first) {
  std::string text;
  for (std::size_t i = first; i < lines.size(); ++i) text.append(lines[i]).append("\r\n");
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

}  // namespace corvix
