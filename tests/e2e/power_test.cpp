// Sleep and wake: every kind of wake notice brings suspended connections back, once.
#include <vector>

#include "command_caller.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

using PowerTest = E2eTest;

const char* const kConnectedConfig =
    "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n#fake wait\n";

// One program run carries all three cases. Each case leaves the connection up again, which is what
// the next case's suspend needs, so a failed wait asserts and ends the whole test.
TEST_F(PowerTest, EveryWakeNoticeResumesASuspendedConnectionOnce) {
  const struct {
    const char* name;
    std::vector<WPARAM> wake;
  } cases[] = {
      {"automatic resume alone", {PBT_APMRESUMEAUTOMATIC}},
      {"automatic resume, then resume after user input", {PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND}},
      {"resume after user input alone", {PBT_APMRESUMESUSPEND}},
  };
  ResetSettings({{"enable_auto_connect", "0"}, {"disconnect_on_suspend", "1"}});
  install_.WriteConfig("a.ovpn", kConnectedConfig);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectAndWait(0, "a");
  ASSERT_TRUE(status.Exists());
  // Daemon starts so far. ConnectAndWait made the first and each case adds one, so the three cases
  // end with runs at 2, 3 and 4.
  std::size_t runs = 1;
  for (const auto& c : cases) {
    ASSERT_TRUE(program_->PostPowerBroadcast(PBT_APMSUSPEND)) << c.name;
    // Checked before the increment: the suspend must have ended every run started so far. Waiting
    // for the exit and the Suspended state keeps the wake from being posted while the stop is
    // still under way.
    ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", runs)) << c.name << "; " << ErrorSummary();
    ASSERT_TRUE(status.WaitForStateLine("Current State: Suspended")) << c.name << ": " << status.StateLine();
    // Posted back to back, so the second notice of the middle case can reach the program before
    // the first one's start has finished.
    for (const WPARAM notice : c.wake) ASSERT_TRUE(program_->PostPowerBroadcast(notice)) << c.name;
    ++runs;
    ASSERT_TRUE(WaitForRecordLines("a.ovpn", "cmdline", runs)) << c.name << "; " << ErrorSummary();
    EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << c.name << ": " << status.StateLine();
    // Twice: a start the wake notices queued is handled by the second time, its daemon created.
    ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
    ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
    // In the middle case runs is 3 here; a start for each of its two notices would make 4.
    EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), runs) << c.name << ": one wake, one new run";
    EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1) << c.name;
    // The handle was taken before the first suspend, so a window closed and opened anew would show
    // as another handle.
    EXPECT_EQ(FindProcessWindow(program_->Id(), "#32770", "CorVix Connection (a)"), status.Handle()) << c.name;
  }
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

// No state is expected to change, so there is none to wait for: the trip through the About box
// gives the main thread time to handle the notices before the checks that nothing happened.
TEST_F(PowerTest, WithoutDisconnectOnSuspendSleepAndWakeChangeNothing) {
  ResetSettings({{"enable_auto_connect", "0"}, {"disconnect_on_suspend", "0"}});
  install_.WriteConfig("a.ovpn", kConnectedConfig);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectAndWait(0, "a");
  ASSERT_TRUE(program_->PostPowerBroadcast(PBT_APMSUSPEND));
  ASSERT_TRUE(program_->PostPowerBroadcast(PBT_APMRESUMEAUTOMATIC));
  ASSERT_TRUE(program_->PostPowerBroadcast(PBT_APMRESUMESUSPEND));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  // A stop would have set the run's exit event by now; the daemon's own exit would come later.
  HANDLE exitEvent = OpenEventA(SYNCHRONIZE, FALSE, "quentagui_exit_event_0");
  ASSERT_NE(exitEvent, nullptr);
  // A zero wait only reads the event: WAIT_TIMEOUT means it is not set.
  EXPECT_EQ(WaitForSingleObject(exitEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the suspend stopped the run";
  CloseHandle(exitEvent);
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  EXPECT_EQ(status.StateLine(), "Current State: Connected");
  // One start and no exit together show that the first run is still the one going, not a
  // replacement.
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);
  EXPECT_TRUE(install_.RecordValues("a.ovpn", "exit").empty());
}

// A connection disconnected while it sleeps stays disconnected: its window goes, its state says so, and
// the wake brings back only the one still suspended.
TEST_F(PowerTest, ADisconnectWhileSuspendedEndsTheSuspension) {
  ResetSettings({{"enable_auto_connect", "0"}, {"disconnect_on_suspend", "1"}});
  install_.WriteConfig("a.ovpn", kConnectedConfig);
  install_.WriteConfig("b.ovpn", kConnectedConfig);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow a = ConnectAndWait(0, "a");
  const StatusWindow b = ConnectAndWait(1, "b");
  ASSERT_TRUE(a.Exists() && b.Exists());
  ASSERT_TRUE(program_->PostPowerBroadcast(PBT_APMSUSPEND));
  // Both must be suspended before the disconnect, or it would end a running connection instead.
  ASSERT_TRUE(a.WaitForStateLine("Current State: Suspended")) << a.StateLine() << "; " << ErrorSummary();
  ASSERT_TRUE(b.WaitForStateLine("Current State: Suspended")) << b.StateLine();

  const CallerResult disconnect = RunCommand(install_.ProgramPath(), "disconnect a.ovpn");
  ASSERT_EQ(disconnect.exitCode, 0u) << disconnect.output;
  EXPECT_TRUE(WaitUntil([&] { return !a.Exists(); })) << "the suspended run's window stayed";
  const CallerResult status = RunCommand(install_.ProgramPath(), "status a.ovpn");
  EXPECT_EQ(status.output, "a.ovpn Disconnected\r\n");

  ASSERT_TRUE(program_->PostPowerBroadcast(PBT_APMRESUMEAUTOMATIC));
  // The second start of b proves the wake was handled; only then does the absence of a new start
  // for a mean anything.
  ASSERT_TRUE(WaitForRecordLines("b.ovpn", "cmdline", 2)) << ErrorSummary();
  EXPECT_TRUE(b.WaitForStateLine("Current State: Connected")) << b.StateLine();
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u) << "the wake brought a back";
  EXPECT_EQ(RunCommand(install_.ProgramPath(), "status a.ovpn").output, "a.ovpn Disconnected\r\n");
  // Free to start again.
  const StatusWindow again = ConnectAndWait(0, "a");
  EXPECT_TRUE(again.Exists());
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

}  // namespace
}  // namespace e2e
