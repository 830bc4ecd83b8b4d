// A daemon ended from outside (a task manager, a crash), not through its exit event: the program tells
// the user, frees the record and every handle of the run, and the next Connect works.
#include <iostream>

#include "e2e_fixture.h"
#include "process_resources.h"

namespace e2e {
namespace {

struct KilledCase {
  const char* name;
  const char* script;      // what the daemon prints before it is killed
  const char* shownState;  // the state line it is killed in
  const char* endState;    // the state line the run ends with
  const char* message;
};

const KilledCase kCases[] = {
    {"Connected",
     "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
     "#fake print Tue Dec 15 10:00:01 2026 Initialization Sequence Completed\n"
     "#fake wait\n",
     "Current State: Connected", "Current State: Disconnected", "Connection to a was terminated."},
    {"Connecting",
     "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
     "#fake wait\n",
     "Current State: Connecting", "Current State: Failed to connect", "Connecting to a has failed."},
};

constexpr int kCycles = 10;
// Caches and lazily made system objects settle within the first runs (the main thread owns every status
// window and box font it ever made); a leak of one object per run shows over the six cycles that follow.
constexpr int kSettledCycle = 4;
constexpr DWORD kMargin = 4;

using DaemonKilledTest = E2eTest;

TEST_F(DaemonKilledTest, IsReportedAndTheRunLeavesNothingBehind) {
  for (const KilledCase& c : kCases) {
    SCOPED_TRACE(c.name);
    program_->Terminate();
    program_ = std::make_unique<Program>();
    install_.WriteConfig("a.ovpn", c.script);
    const std::size_t runsBefore = install_.RecordValues("a.ovpn", "cmdline").size();
    ASSERT_TRUE(LaunchAndWaitForMainWindow());
    Resources afterFirst;
    Resources afterKills;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
      SCOPED_TRACE(cycle);
      const StatusWindow status = Connect(0, "a");
      ASSERT_TRUE(status.Exists()) << ErrorSummary();
      ASSERT_TRUE(status.WaitForStateLine(c.shownState)) << status.StateLine();
      ASSERT_EQ(KillDaemonsUnder(install_.Folder()), 1);

      const MessageBoxSeen box = ExpectBox(kProgramCaption, c.message);
      ASSERT_NE(box.window, nullptr) << ErrorSummary();
      EXPECT_EQ(status.StateLine(), c.endState);
      EXPECT_TRUE(status.Visible());
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(status.Handle(), kDisconnectButton)));
      EXPECT_TRUE(MessageBoxWatcher::Press(box, IDOK));
      ASSERT_TRUE(WaitUntil([&] { return !status.Exists(); })) << "status window not closed after OK";
      ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
      if (cycle == kSettledCycle) afterFirst = ResourcesOf(program_->Process());
      if (cycle == kCycles) afterKills = ResourcesOf(program_->Process());
    }
    // The record is free again: a Connect runs a new daemon up to Connected, and a Disconnect ends it.
    install_.WriteConfig("a.ovpn", kCases[0].script);
    const StatusWindow status = ConnectAndWait(0, "a");
    ASSERT_TRUE(status.Exists()) << ErrorSummary();
    ASSERT_TRUE(Command(400));
    ASSERT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
    ASSERT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
    ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
    const Resources atEnd = ResourcesOf(program_->Process());
    std::cout << c.name << ": after " << kSettledCycle << " kills " << afterFirst << "; after " << kCycles << " kills "
              << afterKills << "; after a connect " << atEnd << std::endl;
    // The first tunnel up makes objects the kills never needed (the green icon, the balloon, the
    // channel's socket layer), so what the kills leave is compared across the kills alone.
    EXPECT_LE(afterKills.handles, afterFirst.handles + kMargin) << afterKills;
    EXPECT_LE(afterKills.gdiObjects, afterFirst.gdiObjects + kMargin) << afterKills;
    EXPECT_LE(afterKills.userObjects, afterFirst.userObjects + kMargin) << afterKills;
    EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), runsBefore + kCycles + 1);
    EXPECT_TRUE(boxes_.OpenBoxes().empty());
  }
}

}  // namespace
}  // namespace e2e
