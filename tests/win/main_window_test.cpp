#include "main_window.h"

#include <gtest/gtest.h>

#include <thread>

#include "connection_stop.h"

#include "controller.h"
#include "layer_wiring.h"
#include "tray_icon.h"
#include "tray_menus.h"
#include "win_test_support.h"

namespace corvix {
namespace {

// The program's main window procedure on a window of its own; destroyed without the program's exit
// steps, which would end the connection engine for the rest of this process. The layers are joined as
// start-up joins them before the window is made.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WireLayers();
    testing::ResetSettings();
    testing::ResetTable();
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Quenta-GUI-test";
    RegisterClassExA(&windowClass);
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "OpenVPN", WS_OVERLAPPEDWINDOW, 0, 0, 230, 200, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
  }

  void TearDown() override {
    RemoveTrayIcon();
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    DestroyWindow(window_);
    testing::ResetTable();
    TheSettings().hWnd = nullptr;
  }

  HWND window_ = nullptr;
};

TEST_F(MainWindowTest, LetsTheShellsTaskbarCreatedMessageThroughWhereTheSystemFiltersMessages) {
  EXPECT_NE(TaskbarCreatedMessage(), 0u);
  const bool systemFilters =
      GetProcAddress(GetModuleHandleA("user32.dll"), "ChangeWindowMessageFilterEx") != nullptr;
  EXPECT_EQ(TaskbarCreatedAllowed(), systemFilters);
}

TEST_F(MainWindowTest, TaskbarCreatedAddsTheIconAgainWithTheCurrentState) {
  ConnectionRecord& record = TheTable().records[0];
  record.config_name = "office";
  record.state = ConnectionState::Connected;
  TheTable().count = 1;
  SendMessageA(window_, TaskbarCreatedMessage(), 0, 0);
  EXPECT_NE(CurrentTrayTip().find("Connected to: office"), std::string::npos) << CurrentTrayTip();

  record.state = ConnectionState::Disconnected;
  SendMessageA(window_, TaskbarCreatedMessage(), 0, 0);
  EXPECT_EQ(CurrentTrayTip().find("office"), std::string::npos) << CurrentTrayTip();
}

// Another thread only asks for the tray's state; the main thread works it out from the table when it gets
// there, so a request made while a run was connecting cannot leave yellow once the tunnel is up.
TEST_F(MainWindowTest, TheTrayStateIsWorkedOutOnTheMainThreadWhenItIsSet) {
  ConnectionRecord& record = TheTable().records[0];
  record.config_name = "office";
  record.state = ConnectionState::Connecting;
  TheTable().count = 1;
  std::thread([] { RefreshTray(); }).join();
  EXPECT_EQ(CurrentTrayState(), kTrayDisconnected) << "set by the other thread";

  record.state = ConnectionState::Connected;
  const auto handlePosted = [this] {
    MSG message;
    while (PeekMessageA(&message, window_, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  };
  handlePosted();
  EXPECT_EQ(CurrentTrayState(), kTrayConnected);

  // The routing check's verdict counts while a connection is up, and not once none is.
  const struct {
    ConnectionState state;
    WPARAM verdict;
    int tray;
  } cases[] = {
      {ConnectionState::Connected, kTrayConnecting, kTrayConnecting},
      {ConnectionState::Connected, kTrayConnected, kTrayConnected},
      {ConnectionState::Disconnected, kTrayConnecting, kTrayDisconnected},
      {ConnectionState::Reconnecting, kTrayConnected, kTrayConnecting},
  };
  for (const auto& c : cases) {
    record.state = c.state;
    PostMessageA(window_, kRefreshTrayMessage, c.verdict, 0);
    handlePosted();
    EXPECT_EQ(CurrentTrayState(), c.tray) << static_cast<int>(c.state) << " " << c.verdict;
  }
}

// A connected run whose channel reports nothing received for ten seconds while it sent.
void MakeStalled(ConnectionRecord& record) {
  record.traffic.Begin();
  record.traffic.Open();
  record.traffic.Sample({100, 10}, 0, true, 10);
  record.traffic.Sample({100, 90}, 10000, true, 10);
}

// The icon bears the warning mark only while no connected run is fine; the routing check's verdict still
// wins, and a stall ends with the run's channel.
TEST_F(MainWindowTest, TheTrayIsAmberOnlyWhileNoConnectedRunIsFine) {
  using S = ConnectionState;
  ConnectionRecord& a = TheTable().records[0];
  ConnectionRecord& b = TheTable().records[1];
  a.config_name = "a";
  b.config_name = "b";
  TheTable().count = 2;
  const auto handlePosted = [this] {
    MSG message;
    while (PeekMessageA(&message, window_, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  };
  const struct {
    const char* name;
    S other;
    bool otherStalled;
    WPARAM request;
    int tray;
  } cases[] = {
      {"beside a fine one", S::Connected, false, kTrayFromTable, kTrayConnected},
      {"alone", S::Disconnected, false, kTrayFromTable, kTrayStalled},
      {"beside one that connects", S::Connecting, false, kTrayFromTable, kTrayStalled},
      {"beside another stalled one", S::Connected, true, kTrayFromTable, kTrayStalled},
      {"routes outside the tunnel", S::Disconnected, false, kTrayConnecting, kTrayConnecting},
  };
  for (const auto& c : cases) {
    MakeStalled(a);
    a.state = S::Connected;
    b.traffic.Begin();
    if (c.otherStalled) MakeStalled(b);
    b.state = c.other;
    PostMessageA(window_, kRefreshTrayMessage, c.request, 0);
    handlePosted();
    EXPECT_EQ(CurrentTrayState(), c.tray) << c.name;
  }
  b.state = S::Disconnected;
  a.traffic.Close();
  RefreshTray();
  EXPECT_EQ(CurrentTrayState(), kTrayConnected) << "the channel closed";
}

// The menus are rebuilt only while nothing is connected; the switch's mark must follow it anyway.
TEST_F(MainWindowTest, AutoConnectMarkFollowsTheSwitchWhileAConnectionIsUp) {
  // The command stores the switch under the settings key: give it one, and leave the key as it was.
  constexpr const char* kSettingsKey = "Software\\CorVIX-GUI";
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  char stored[8] = {};
  DWORD size = sizeof stored;
  const bool hadValue = RegQueryValueExA(key, "enable_auto_connect", nullptr, nullptr,
                                         reinterpret_cast<BYTE*>(stored), &size) == ERROR_SUCCESS;
  const auto restore = [&] {
    if (disposition == REG_CREATED_NEW_KEY) {
      RegCloseKey(key);
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSettingsKey);
      return;
    }
    if (hadValue) {
      RegSetValueExA(key, "enable_auto_connect", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored), size);
    } else {
      RegDeleteValueA(key, "enable_auto_connect");
    }
    RegCloseKey(key);
  };

  TheTable().records[0].config_name = "office";
  TheTable().records[0].state = ConnectionState::Connected;
  TheTable().count = 1;
  const bool initially = TheController().FAutoConnect;
  for (bool expected : {!initially, initially}) {
    SendMessageA(window_, WM_COMMAND, 228, 0);
    EXPECT_EQ(TheController().FAutoConnect, expected);
    EXPECT_EQ((GetMenuState(MainTrayMenu(), 228, MF_BYCOMMAND) & MF_CHECKED) != 0, expected);
    EXPECT_EQ(TheSettings().enable_auto_connect, expected ? "1" : "0");
  }
  restore();
}

}  // namespace
}  // namespace corvix
