#include "rights_refusal.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace corvix {
namespace {

// The system's texts as the program takes them: Windows' and Wine's for access denied, Windows' for
// elevation required (Wine has none, and gives an empty text).
const std::vector<std::string> kRefusalTexts = {"Access is denied", "The requested operation requires elevation", ""};

TEST(OutputSaysRefused, RecognisesTheSystemsWordsInAnyLineAndNothingElse) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    bool refused;
  } cases[] = {
      {"elevation, alone", {"The requested operation requires elevation."}, true},
      {"access denied after the command's own words", {"The route addition failed: Access is denied."}, true},
      {"in a later line, other case", {"", "route: ACCESS IS DENIED."}, true},
      {"success prints nothing", {}, false},
      {"an empty line", {""}, false},
      {"another failure", {"The route addition failed: The parameter is incorrect."}, false},
      {"route deleted", {" OK!"}, false},
      {"only part of the words", {"Access is"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutputSaysRefused(c.lines, kRefusalTexts), c.refused);
  }
}

// A system text that could not be read must not turn every output into a refusal.
TEST(OutputSaysRefused, EmptyOrMissingTextsMatchNothing) {
  const std::vector<std::string> lines = {"", " OK!", "anything"};
  EXPECT_FALSE(OutputSaysRefused(lines, {}));
  EXPECT_FALSE(OutputSaysRefused(lines, {"", ""}));
}

TEST(RightsNotices, EachKindIsToldOnceAndTheKindsAreApart) {
  RightsNotices notices;
  EXPECT_FALSE(notices.Seen(RightsKind::Routes));
  EXPECT_TRUE(notices.First(RightsKind::Routes));
  EXPECT_FALSE(notices.First(RightsKind::Routes));
  EXPECT_TRUE(notices.Seen(RightsKind::Routes));
  EXPECT_FALSE(notices.Seen(RightsKind::ServiceControl));
  EXPECT_TRUE(notices.First(RightsKind::ServiceControl));
  EXPECT_FALSE(notices.First(RightsKind::ServiceControl));
  EXPECT_FALSE(notices.First(RightsKind::Routes));
}

// Refusals come from the routing worker, a connect step's thread and a disconnect's at once: exactly one
// of them tells the user.
TEST(RightsNotices, RefusalsOnManyThreadsAtOnceTellOnce) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 50; ++round) {
    RightsNotices notices;
    std::atomic<int> told{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        if (notices.First(RightsKind::Routes)) ++told;
      });
    }
    go.store(true);
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(told.load(), 1) << "round " << round;
  }
}

}  // namespace
}  // namespace corvix
