#include "command_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace corvix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const LineList kUntouched = {"left as it was"};

TEST(RunCommand, ReturnsAtOnceWhenTheCommandCannotStart) {
  for (const char* command : {"corvix-no-such-program.exe --flag", ""}) {
    LineList output = kUntouched;
    LineList errors = kUntouched;
    const auto start = Clock::now();
    RunCommand(command, &output, &errors);
    EXPECT_LT(Clock::now() - start, 5s) << '"' << command << '"';
    EXPECT_EQ(output, kUntouched) << '"' << command << '"';
    EXPECT_EQ(errors, kUntouched) << '"' << command << '"';
  }
}

TEST(RunCommand, GivesEachLineOnceWithoutItsLineEnd) {
  LineList output = kUntouched;
  LineList errors = kUntouched;
  RunCommand("command_child lines", &output, &errors);
  EXPECT_EQ(output, (LineList{"first line", "second line", "", "last line"}));
  EXPECT_EQ(errors, LineList{"a warning"});

  // Only the lists asked for are filled.
  LineList onlyErrors = kUntouched;
  RunCommand("command_child lines", nullptr, &onlyErrors);
  EXPECT_EQ(onlyErrors, LineList{"a warning"});
}

// Wine adds its own WINE... variables and SystemDrive to every process it starts; nothing of this
// process's environment (PATH, TEMP, ...) may reach the child.
TEST(RunCommand, ChildSeesOnlySystemRoot) {
  LineList names;
  RunCommand("command_child env", &names, nullptr);
  EXPECT_NE(std::find(names.begin(), names.end(), "SystemRoot"), names.end());
  for (const std::string& name : names) {
    EXPECT_TRUE(name == "SystemRoot" || name == "SystemDrive" || name.rfind("WINE", 0) == 0) << name;
  }
}

// A child that fills one pipe while the other is being read must never block: every combination of
// captured and uncaptured streams comes back.
TEST(RunCommand, ChildWritingMoreThanAPipeHoldsOnBothStreamsDoesNotBlock) {
  struct Case {
    bool captureOutput;
    bool captureErrors;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    auto output = std::make_shared<LineList>();
    auto errors = std::make_shared<LineList>();
    std::packaged_task<void()> task([=] {
      RunCommand("command_child flood", c.captureOutput ? output.get() : nullptr,
                 c.captureErrors ? errors.get() : nullptr);
    });
    std::future<void> done = task.get_future();
    std::thread(std::move(task)).detach();
    ASSERT_EQ(done.wait_for(60s), std::future_status::ready)
        << "blocked with output " << c.captureOutput << ", errors " << c.captureErrors;
    if (c.captureOutput) {
      ASSERT_EQ(output->size(), 2u);
      EXPECT_EQ((*output)[0].size(), 512u * 1024u);
      EXPECT_EQ((*output)[1], "done");
    }
    if (c.captureErrors) {
      ASSERT_EQ(errors->size(), 1u);
      EXPECT_EQ((*errors)[0].size(), 512u * 1024u);
    }
  }
}

}  // namespace
}  // namespace corvix
