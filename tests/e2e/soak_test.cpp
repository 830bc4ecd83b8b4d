// Many runs of one connection: every run's handles, windows and icons are given back, and no daemon is
// left behind. Prints what it measured.
#include "e2e_fixture.h"
// After windows.h, which the fixture brings.
#include <psapi.h>
#include <winternl.h>

#include <iostream>
#include <vector>

namespace e2e {
namespace {

struct Resources {
  DWORD handles = 0;
  DWORD gdiObjects = 0;
  DWORD userObjects = 0;
  SIZE_T privateBytes = 0;
};

// The system's handle list, for systems (Wine) that answer GetProcessHandleCount for another process
// with 0.
struct HandleEntry {
  ULONG ownerProcessId;
  BYTE objectType;
  BYTE flags;
  USHORT value;
  PVOID object;
  ACCESS_MASK access;
};
struct HandleList {
  ULONG count;
  HandleEntry entries[1];
};
constexpr SYSTEM_INFORMATION_CLASS kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);

DWORD CountHandlesFromSystemList(DWORD processId) {
  using Query = NTSTATUS(WINAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return 0;
  std::vector<BYTE> buffer(1 << 20);
  for (int attempt = 0; attempt < 6; ++attempt) {
    ULONG needed = 0;
    const NTSTATUS status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) {
      const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
      DWORD count = 0;
      for (ULONG i = 0; i < list->count; ++i) count += list->entries[i].ownerProcessId == processId ? 1 : 0;
      return count;
    }
    buffer.resize(buffer.size() * 2);
  }
  return 0;
}

Resources ResourcesOf(HANDLE process) {
  Resources resources;
  GetProcessHandleCount(process, &resources.handles);
  if (resources.handles == 0) resources.handles = CountHandlesFromSystemList(GetProcessId(process));
  PROCESS_MEMORY_COUNTERS memory = {};
  if (GetProcessMemoryInfo(process, &memory, sizeof memory)) resources.privateBytes = memory.PagefileUsage;
  resources.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
  resources.userObjects = GetGuiResources(process, GR_USEROBJECTS);
  return resources;
}

std::ostream& operator<<(std::ostream& out, const Resources& r) {
  return out << r.handles << " handles, " << r.gdiObjects << " GDI objects, " << r.userObjects << " USER objects, "
             << r.privateBytes / 1024 << " KB private";
}

constexpr int kConnectCycles = 200;
constexpr int kReconnects = 50;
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
  Resources afterFirst;
  for (int cycle = 1; cycle <= kConnectCycles; ++cycle) {
    const StatusWindow status = ConnectAndWait(0, "a");
    ASSERT_TRUE(status.Exists()) << "cycle " << cycle;
    ASSERT_TRUE(Command(400));
    ASSERT_TRUE(WaitUntil([&] { return !status.Exists(); })) << "cycle " << cycle << "; " << ErrorSummary();
    ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", static_cast<std::size_t>(cycle))) << "cycle " << cycle;
    if (cycle == 1) {
      ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
      afterFirst = ResourcesOf(program_->Process());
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
  std::cout << "after the first cycle: " << afterFirst << "\n"
            << "after " << kConnectCycles << " cycles and " << kReconnects << " reconnects: " << atEnd << std::endl;
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), static_cast<std::size_t>(kConnectCycles + 1 + kReconnects));
  EXPECT_LE(atEnd.handles, afterFirst.handles + kMargin);
  EXPECT_LE(atEnd.gdiObjects, afterFirst.gdiObjects + kMargin);
  EXPECT_LE(atEnd.userObjects, afterFirst.userObjects + kMargin);
  // Wine answers 0 for the window manager's objects of another process; a leak of icons or windows then
  // still shows as memory that keeps growing.
  EXPECT_LE(atEnd.privateBytes, afterFirst.privateBytes + kMaxMemoryGrowth);
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

}  // namespace
}  // namespace e2e
