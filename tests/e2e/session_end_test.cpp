// The end of the Windows session: one that another program cancelled changes nothing.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <vector>

#include "command_caller.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

using SessionEndTest = E2eTest;

const char* const kConnectedConfig =
    "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n#fake wait\n";

// Whether the program's tray icon (its main window, id 0) is in the notification area: the shell
// modifies only an icon it holds, and a change of nothing leaves the icon as it was.
bool TrayIconShown(HWND mainWindow) {
  NOTIFYICONDATAA data = {};
  data.cbSize = sizeof data;
  data.hWnd = mainWindow;
  data.uID = 0;
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

TEST_F(SessionEndTest, ACancelledEndOfSessionKeepsConnectionsAndTheTrayIcon) {
  const struct {
    const char* name;
    std::vector<std::pair<UINT, WPARAM>> messages;
  } cases[] = {
      {"asked, then cancelled", {{WM_QUERYENDSESSION, 0}, {WM_ENDSESSION, FALSE}}},
      {"cancelled without being asked", {{WM_ENDSESSION, FALSE}}},
  };
  ResetSettings({{"enable_auto_connect", "0"}});
  install_.WriteConfig("a.ovpn", kConnectedConfig);
  install_.WriteConfig("b.ovpn", kConnectedConfig);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const HWND mainWindow = program_->MainWindow();
  const StatusWindow status = ConnectAndWait(0, "a");
  ASSERT_TRUE(status.Exists());
  ASSERT_TRUE(WaitUntil([&] { return TrayIconShown(mainWindow); })) << ErrorSummary();
  for (const auto& c : cases) {
    for (const auto& [message, wParam] : c.messages) {
      DWORD_PTR answer = 0;
      ASSERT_NE(SendMessageTimeoutA(mainWindow, message, wParam, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &answer), 0)
          << c.name;
      if (message == WM_QUERYENDSESSION) {
        EXPECT_EQ(answer, 1u) << c.name << ": the program refused the end";
      }
    }
    ASSERT_TRUE(WaitForMainThreadThroughAboutBox()) << c.name;
    EXPECT_EQ(RunCommand(install_.ProgramPath(), "status a.ovpn").output, "a.ovpn Connected\r\n") << c.name;
    EXPECT_EQ(status.StateLine(), "Current State: Connected") << c.name;
    EXPECT_TRUE(install_.RecordValues("a.ovpn", "exit").empty()) << c.name << ": the daemon was stopped";
    EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1) << c.name;
    EXPECT_TRUE(TrayIconShown(mainWindow)) << c.name << ": the tray icon is gone";
  }
  // The session goes on: connections still start.
  const StatusWindow b = ConnectAndWait(1, "b");
  EXPECT_TRUE(b.Exists()) << ErrorSummary();
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

}  // namespace
}  // namespace e2e
