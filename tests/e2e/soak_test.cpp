// Many runs of one connection: every run's handles, windows and icons are given back, and no daemon is
// left behind. Prints what it measured.
#include <iostream>

#include "e2e_fixture.h"
#include "process_resources.h"

namespace e2e {
namespace {

constexpr int kConnectCycles = 200;
constexpr int kReconnects = 50;
// The main thread owns every status window and keeps what it made lazily for them (fonts, icons, box
// resources); by this cycle that has settled, and a leak of one object per run still shows over the 190
// cycles that follow.
constexpr int kSettledCycle = 10;
// What one run may leave behind at most, in all: caches and lazily created system objects.
constexpr DWORD kMargin = 30;
constexpr SIZE_T kMaxMemoryGrowth = 4 * 1024 * 1024;

using SoakTest = E2eTest;

TEST_F(SoakTest, ConnectDisconnectAndReconnectCyclesLeaveNothingBehind) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 Notified TAP-Win32 driver to set a DHCP IP/netmask of "
                       "10.8.0.6/255.255.255.252\n"
                       "#fake print Tue Dec 15 10:00:01 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  Resources afterSettled;
  for (int cycle = 1; cycle <= kConnectCycles; ++cycle) {
    const StatusWindow status = ConnectAndWait(0, "a");
    ASSERT_TRUE(status.Exists()) << "cycle " << cycle;
    ASSERT_TRUE(Command(400));
    ASSERT_TRUE(WaitUntil([&] { return !status.Exists(); })) << "cycle " << cycle << "; " << ErrorSummary();
    ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", static_cast<std::size_t>(cycle))) << "cycle " << cycle;
    if (cycle == kSettledCycle) {
      ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
      afterSettled = ResourcesOf(program_->Process());
    }
  }
  const StatusWindow status = ConnectAndWait(0, "a");
  ASSERT_TRUE(status.Exists());
  for (int reconnect = 1; reconnect <= kReconnects; ++reconnect) {
    ASSERT_TRUE(status.Click(kReconnectButton));
    ASSERT_TRUE(WaitForRecordLines("a.ovpn", "cmdline", static_cast<std::size_t>(kConnectCycles + 1 + reconnect)))
        << "reconnect " << reconnect << "; " << ErrorSummary();
    ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine();
    // Wait until the new run has enabled the window's buttons again.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(status.Handle(), kReconnectButton)) != FALSE; }));
  }
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  ASSERT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
  Sleep(500);
  const Resources atEnd = ResourcesOf(program_->Process());
  std::cout << "after cycle " << kSettledCycle << ": " << afterSettled << "\n"
            << "after " << kConnectCycles << " cycles and " << kReconnects << " reconnects: " << atEnd << std::endl;
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), static_cast<std::size_t>(kConnectCycles + 1 + kReconnects));
  EXPECT_LE(atEnd.handles, afterSettled.handles + kMargin);
  EXPECT_GT(afterSettled.windows, 0u) << "the program's windows were not found";
  EXPECT_LE(atEnd.windows, afterSettled.windows + 2) << "status windows (or their controls) were kept";
  EXPECT_GT(afterSettled.gdiObjects, 0u) << "the program's GDI objects were not counted";
  EXPECT_LE(atEnd.gdiObjects, afterSettled.gdiObjects + kMargin);
  if (afterSettled.userObjects == 0) {
    // Wine answers 0 for another process's USER objects: comparing them would check nothing.
    std::cout << "[  NOTE    ] USER objects are not counted here: not checked (windows are)" << std::endl;
  } else {
    EXPECT_LE(atEnd.userObjects, afterSettled.userObjects + kMargin);
  }
  // A leak of icons, brushes or fonts still shows as memory that keeps growing.
  EXPECT_LE(atEnd.privateBytes, afterSettled.privateBytes + kMaxMemoryGrowth);
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

}  // namespace
}  // namespace e2e
