/*
 * Checks the plan for adding a batch of log lines at once against a plain model that adds them
 * singly. AppendOneByOne trims as it goes, AppendAsPlanned applies the numbers from PlanLogAppend,
 * and both start from the same window, so lines and counter must agree. JoinShownLines, which
 * turns the lines from a given index on into one text, is checked apart.
 */
#include "log_window.h"

#include <gtest/gtest.h>

#include <deque>

namespace corvix {
namespace {

struct Window {
  std::deque<int> lines;
  int counter = 0;
};

// Old lines are numbered below 0, pending lines from 0 up, so any mix-up shows.
Window StartingWindow(int shownCount) {
  Window window;
  for (int i = shownCount; i > 0; --i) window.lines.push_back(-i);
  window.counter = shownCount;
  return window;
}

Window AppendOneByOne(int shownCount, int pendingLines) {
  Window window = StartingWindow(shownCount);
  for (int line = 0; line < pendingLines; ++line) {
    // Counts the new line before it is stored: at 500 the counter reaches 501, ten old lines go,
    // and 491 remain once the new one is in.
    if (++window.counter > kMaxShownLines) {
      window.lines.erase(window.lines.begin(), window.lines.begin() + kTrimmedLines);
      window.counter -= kTrimmedLines;
    }
    window.lines.push_back(line);
  }
  return window;
}

Window AppendAsPlanned(int shownCount, int pendingLines) {
  Window window = StartingWindow(shownCount);
  const LogAppendPlan plan = PlanLogAppend(shownCount, static_cast<std::size_t>(pendingLines));
  window.lines.erase(window.lines.begin(), window.lines.begin() + plan.removeFromWindow);
  // Pending lines that would be trimmed again are never added: from an empty window, 1234 lines
  // mean 74 trims of ten, so 740 are skipped and 494 shown.
  for (int line = static_cast<int>(plan.skipPending); line < pendingLines; ++line) window.lines.push_back(line);
  window.counter = plan.shownCount;
  return window;
}

TEST(PlanLogAppend, MatchesAppendingOneLineAtATime) {
  const int pendingCounts[] = {0, 1, 2, 9, 10, 11, 19, 20, 21, 100, 499, 500, 501, 510, 511, 1000, 1234};
  for (int shownCount = 0; shownCount <= kMaxShownLines; ++shownCount) {
    for (int pending : pendingCounts) {
      const Window expected = AppendOneByOne(shownCount, pending);
      const Window planned = AppendAsPlanned(shownCount, pending);
      ASSERT_EQ(planned.lines, expected.lines) << shownCount << " shown, " << pending << " pending";
      ASSERT_EQ(planned.counter, expected.counter) << shownCount << " shown, " << pending << " pending";
    }
  }
}

TEST(PlanLogAppend, LineFiveHundredAndOneTrimsTenLines) {
  const LogAppendPlan plan = PlanLogAppend(500, 1);
  EXPECT_EQ(plan.removeFromWindow, 10);
  EXPECT_EQ(plan.skipPending, 0u);
  EXPECT_EQ(plan.shownCount, 491);
}

TEST(JoinShownLines, EndsEachLineAndKeepsTheTextAfterANul) {
  const std::vector<std::string> lines = {"skipped", std::string("before\0after", 12), "", "last"};
  // The NUL becomes a space; a start index equal to the size gives empty text.
  EXPECT_EQ(JoinShownLines(lines, 1), "before after\r\n\r\nlast\r\n");
  EXPECT_EQ(JoinShownLines(lines, 4), "");
}

}  // namespace
}  // namespace corvix
