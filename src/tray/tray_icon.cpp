#include "tray_icon.h"

#include <shellapi.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "connection_start.h"
#include "globals.h"
#include "main_thread.h"
#include "launch_programs.h"
#include "messages.h"
#include "resource_ids.h"
#include "run_lifecycle.h"
#include "shared_icon.h"
#include "saved_password_menu.h"
#include "service_control.h"
#include "text.h"
#include "tooltip.h"
#include "tray_menus.h"

namespace corvix {

namespace {

// Connection threads and the main thread share the one notify record: each
// change fills it under the lock and queues a copy. The shell is called outside
// the lock (it is a call into another process, which may hang); whoever finds
// nobody sending sends the queue in order, so the last change is shown last.
std::mutex g_trayMutex;
NOTIFYICONDATAA g_trayData = {};
int g_trayState = 0;
bool g_trayAdded = false;  // the icon was handed to the shell and not taken back

struct TrayCall {
  DWORD message;
  NOTIFYICONDATAA data;
};
std::vector<TrayCall> g_trayCalls;
bool g_traySending = false;
std::condition_variable g_trayIdle;

// The caller holds `lock` on g_trayMutex; it is released while the shell is
// called.
void SendTrayCall(std::unique_lock<std::mutex>& lock, DWORD message) {
  g_trayCalls.push_back({message, g_trayData});
  if (g_traySending) return;
  g_traySending = true;
  while (!g_trayCalls.empty()) {
    TrayCall call = g_trayCalls.front();
    g_trayCalls.erase(g_trayCalls.begin());
    lock.unlock();
    Shell_NotifyIconA(call.message, &call.data);
    lock.lock();
  }
  g_traySending = false;
  g_trayIdle.notify_all();
}

HINSTANCE ProgramModule() { return static_cast<HINSTANCE>(TheSettings().hInstance); }

void FillHeader(NOTIFYICONDATAA& data, UINT flags) {
  data.cbSize = NOTIFYICONDATAA_V2_SIZE;
  data.hWnd = MainWindow();
  data.uID = 0;
  data.uFlags = flags;
  data.uCallbackMessage = kTrayCallbackMessage;
}

HICON TrayIconFor(int state) {
  static const int kIcons[] = {IDI_DISCONNECTED, IDI_CONNECTING, IDI_CONNECTED, IDI_STALLED};
  if (state < 0 || state > kTrayStalled) return nullptr;
  // The notification area shows small icons at the system's DPI; a larger image would be shrunk by it.
  return win::LoadSharedIcon(ProgramModule(), kIcons[state], GetSystemMetrics(SM_CXSMICON));
}

MonthNames AbbreviatedMonthNames() {
  MonthNames names;
  for (int month = 0; month < 12; ++month) {
    char name[80] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME1 + month, name, sizeof name);
    names[month] = name;
  }
  return names;
}

TooltipTexts LoadTooltipTexts() {
  return {LoadMessageText(1001, 127), LoadMessageText(1002, 100), LoadMessageText(1003, 100),
          LoadMessageText(1004, 999), LoadMessageText(1005),      LoadMessageText(1530),
          LoadMessageText(1561)};
}

std::vector<TooltipEntry> TooltipEntries() {
  const ConnectionTable& table = TheTable();
  std::vector<TooltipEntry> entries;
  const int count = table.count.load();
  for (int i = 0; i < count; ++i) {
    const ConnectionRecord& record = table.records[i];
    const TrafficReading traffic = record.traffic.Read();
    entries.push_back({record.state.load(), record.config_name, record.connected_since.load(),
                       TunnelAddressText(record), traffic.sampled, traffic.received, traffic.sent, traffic.stalled,
                       traffic.quietSeconds});
  }
  return entries;
}

void CopyText(char* target, std::size_t size, const std::string& text) {
  const std::string cut = CutText(text, size - 1);
  std::copy(cut.begin(), cut.end(), target);
  target[cut.size()] = '\0';
}

void ShowLogOfActiveConnection() {
  const int active = FindSingleActiveConnection(TheTable());
  if (active >= 0) {
    ViewLog(active);
  } else if (TheTable().count.load() > 0) {
    ViewLog(0);
  }
}

bool AllDisconnected() {
  return CountConnectionsInState(TheTable(), ConnectionState::Disconnected) == TheTable().count.load();
}

// A rescan rewrites the table's texts, which a running service operation's scripts and a start are reading:
// a start's question, a restart between its two runs.
bool RescanMustWait() { return ServiceOperationRunning() || AnyRecordBusy(TheTable()); }

constexpr UINT_PTR kRescanRetryTimer = 0x5253;
constexpr UINT kRescanRetryMs = 250;
bool g_menuShown = false;  // main thread: the tray menu is open; its entries must stay as they are

void CALLBACK RetryRescan(HWND window, UINT, UINT_PTR timer, DWORD) {
  // Only a table of Disconnected records is rescanned; once a connection runs the menus stay as they are.
  if (!AllDisconnected()) {
    KillTimer(window, timer);
    return;
  }
  if (g_menuShown || RescanMustWait()) return;
  KillTimer(window, timer);
  RebuildTrayMenus();
}

// Main thread. A rescan asked for while it must wait is done once it may, unless a connection has started.
void RebuildTrayMenusWhenFree() {
  if (RescanMustWait()) {
    SetTimer(MainWindow(), kRescanRetryTimer, kRescanRetryMs, RetryRescan);
    return;
  }
  KillTimer(MainWindow(), kRescanRetryTimer);
  RebuildTrayMenus();
}

void OnDoubleClick() {
  if (FlagIsOn(TheSettings().service_only)) {
    OnServiceOnlyDoubleClick();
    return;
  }
  const int active = FindSingleActiveConnection(TheTable());
  if (active >= 0) {
    HWND window = static_cast<HWND>(TheTable().records[active].status_window.load());
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
  }
  if (!AllDisconnected()) return;
  RebuildTrayMenusWhenFree();
  if (TheTable().count.load() == 1 && TheTable().records[0].state.load() == ConnectionState::Disconnected) {
    StartConnection(0);
  }
}

void ShowTrayMenu() {
  if (AllDisconnected()) RebuildTrayMenusWhenFree();
  // A password saved while a connection ran: the menus were not rebuilt since.
  SyncForgetPasswordEntries();
  POINT cursor = {};
  GetCursorPos(&cursor);
  SetForegroundWindow(MainWindow());
  g_menuShown = true;
  TrackPopupMenu(MainTrayMenu(), TPM_RIGHTALIGN, cursor.x, cursor.y, 0, MainWindow(), nullptr);
  g_menuShown = false;
}

}  // namespace

void AddTrayIcon() {
  std::unique_lock lock(g_trayMutex);
  FillHeader(g_trayData, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  g_trayData.hIcon = TrayIconFor(kTrayDisconnected);
  g_trayState = kTrayDisconnected;
  CopyText(g_trayData.szTip, sizeof g_trayData.szTip, LoadMessageText(1001, 127));
  g_trayAdded = true;
  SendTrayCall(lock, NIM_ADD);
}

bool SetWindowIcons() {
  if (!win::LoadSharedIcon(ProgramModule(), IDI_PROGRAM, GetSystemMetrics(SM_CXICON))) return false;
  win::SetWindowIcons(MainWindow(), ProgramModule(), IDI_PROGRAM);
  return true;
}

void SetTrayState(int state) {
  const std::string tip = ComposeTooltip(TooltipEntries(), LoadTooltipTexts(), AbbreviatedMonthNames());
  HICON icon = TrayIconFor(state);
  std::unique_lock lock(g_trayMutex);
  char shownTip[sizeof g_trayData.szTip] = {};
  CopyText(shownTip, sizeof shownTip, tip);
  // The route check confirms the state every second: the shell (another process) is only told of a change.
  const bool unchanged = (!icon || icon == g_trayData.hIcon) && std::strcmp(shownTip, g_trayData.szTip) == 0;
  if (icon) g_trayState = state;
  if (unchanged && g_trayAdded) return;
  FillHeader(g_trayData, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  std::memcpy(g_trayData.szTip, shownTip, sizeof shownTip);
  if (icon) g_trayData.hIcon = icon;
  SendTrayCall(lock, NIM_MODIFY);
}

void ShowBalloon(const std::string& title, const std::string& text) {
  std::unique_lock lock(g_trayMutex);
  FillHeader(g_trayData, NIF_INFO);
  g_trayData.uTimeout = 5000;
  g_trayData.dwInfoFlags = NIIF_INFO;
  CopyText(g_trayData.szInfo, sizeof g_trayData.szInfo, text);
  CopyText(g_trayData.szInfoTitle, sizeof g_trayData.szInfoTitle, title);
  SendTrayCall(lock, NIM_MODIFY);
}

void RemoveTrayIcon() {
  DestroyMainTrayMenu();
  std::unique_lock lock(g_trayMutex);
  FillHeader(g_trayData, 0);
  g_trayAdded = false;
  SendTrayCall(lock, NIM_DELETE);
  // Another thread may be sending the queue: the icon must be gone before the
  // program ends.
  g_trayIdle.wait_for(lock, std::chrono::seconds(5), [] { return !g_traySending; });
}

void OnTrayNotify(UINT mouseMessage) {
  switch (mouseMessage) {
    case WM_LBUTTONDOWN:
      ShowLogOfActiveConnection();
      break;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick();
      break;
    case WM_RBUTTONDOWN:
      ShowTrayMenu();
      break;
    default:
      break;
  }
  PostMessageA(MainWindow(), WM_NULL, 0, 0);
}

std::string CurrentTrayTip() {
  std::lock_guard lock(g_trayMutex);
  return g_trayData.szTip;
}

int CurrentTrayState() {
  std::lock_guard lock(g_trayMutex);
  return g_trayState;
}

std::pair<std::string, std::string> CurrentBalloon() {
  std::lock_guard lock(g_trayMutex);
  return {g_trayData.szInfoTitle, g_trayData.szInfo};
}

}  // namespace corvix
