/*
 * Exercises LogQueue as a bounded buffer between Push and TakeAll. Push returns true for the first
 * line after a collection and false while one is still due; TakeAll hands over the kept lines and
 * returns how many were pushed, dropped ones included.
 */
#include "log_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_window.h"

namespace corvix {
namespace {

std::vector<std::string> Numbered(int first, int count) {
  std::vector<std::string> lines;
  for (int i = first; i < first + count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

TEST(LogQueue, KeepsTheNewestLinesInOrderAndCountsThemAll) {
  struct Case {
    int pushed;
    int firstKept;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {kMaxShownLines, 0}, {kMaxShownLines + 1, 1}, {1234, 1234 - kMaxShownLines}};
  for (const Case& c : cases) {
    LogQueue queue;
    for (const std::string& line : Numbered(0, c.pushed)) queue.Push(line);
    std::vector<std::string> taken;
    EXPECT_EQ(queue.TakeAll(taken), static_cast<std::size_t>(c.pushed)) << c.pushed;
    EXPECT_EQ(taken, Numbered(c.firstKept, c.pushed - c.firstKept)) << c.pushed;
  }
}

TEST(LogQueue, AsksForOneCollectionPerBatchAndRecyclesWithoutMixingLines) {
  LogQueue queue;
  EXPECT_TRUE(queue.Push("a long first line that needs a buffer of its own"));
  EXPECT_FALSE(queue.Push("b"));
  std::vector<std::string> taken;
  EXPECT_EQ(queue.TakeAll(taken), 2u);
  EXPECT_EQ(taken, (std::vector<std::string>{"a long first line that needs a buffer of its own", "b"}));

  // The same vector again: its old strings went back to the queue as slots, and nothing of them shows.
  EXPECT_TRUE(queue.Push("c"));
  EXPECT_EQ(queue.TakeAll(taken), 1u);
  EXPECT_EQ(taken, std::vector<std::string>{"c"});
  // Taking from an empty queue also clears the vector, so lines already collected are not seen
  // twice.
  EXPECT_EQ(queue.TakeAll(taken), 0u);
  EXPECT_TRUE(taken.empty());
  EXPECT_TRUE(queue.Push("d"));
}

}  // namespace
}  // namespace corvix
