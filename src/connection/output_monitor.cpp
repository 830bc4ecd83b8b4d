#include "output_monitor.h"

#include <windows.h>

#include <string>

#include "connection_hooks.h"
#include "connection_start.h"
#include "connection_stop.h"
#include "globals.h"
#include "log_file.h"
#include "log_queue.h"
#include "messages.h"
#include "ole_date.h"
#include "output_rules.h"
#include "read_daemon_line.h"
#include "resource_ids.h"
#include "status_window.h"
#include "text.h"
#include "tray_icon.h"
#include "tray_menus.h"

namespace corvix {

namespace {

constexpr UINT kConnectCommandBase = 300;

ConnectionRecord& RecordOf(int index) { return TheTable().records[index]; }

double LocalNowAsOleDate() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  return OleDateFromCalendar({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
}

void ShowState(int index, UINT textId, int iconId) {
  SetStateLine(index, textId);
  SetStatusIcon(StatusWindowOf(index), iconId);
}

void ShowConnectedBalloon(int index) {
  ConnectionRecord& record = RecordOf(index);
  const std::string title = FormatCatalogueText(1223, {record.config_name}, 200);
  const std::string ip = record.ip.Get();
  const std::string text = ip.empty() ? std::string(" ") : FormatCatalogueText(1224, {ip}, 256);
  ShowBalloon(title, text);
}

void OnFirstConnect(int index) {
  ConnectionRecord& record = RecordOf(index);
  RunConnectScript(index, false);
  record.connected_since = LocalNowAsOleDate();
  record.state = ConnectionState::Connected;
  SetConnectionMenuState(index, kMenuConnected);
  SetTrayState(kTrayConnected);
  DeleteProxyAuthFile();
  record.failed_attempts = 0;
  ShowState(index, 1222, IDI_CONNECTED);
  if (FirstChar(TheSettings().show_balloon) != '0') ShowConnectedBalloon(index);
  ShowWindow(StatusWindowOf(index), SW_HIDE);
}

void OnReconnected(int index) {
  RecordOf(index).state = ConnectionState::Connected;
  SetTrayState(kTrayConnected);
  ShowState(index, 1222, IDI_CONNECTED);
  if (FirstChar(TheSettings().show_balloon) == '2') ShowConnectedBalloon(index);
}

// The tests both Connecting and Reconnecting make; only the reaction to the marker differs.
void OnActiveLine(int index, const std::string& line, void (*onConnected)(int)) {
  ConnectionRecord& record = RecordOf(index);
  const ConnectingLineVerdict verdict = ReadConnectingLine(line, TheTable().connected_marker);
  if (verdict.connected) onConnected(index);
  if (verdict.authenticationFailure) {
    record.failed_attempts.fetch_add(1);
    record.auth_failed = 1;
    record.restart = true;
  }
  if (verdict.certificateExpired) {
    StopConnection(index);
    ShowMessageById(1225);
  }
  if (verdict.certificateNotYetValid) {
    StopConnection(index);
    ShowMessageById(1226);
  }
  if (verdict.assignedIp) record.ip.Set(*verdict.assignedIp);
}

void OnConnectingLine(int index, const std::string& line) { OnActiveLine(index, line, OnFirstConnect); }
void OnReconnectingLine(int index, const std::string& line) { OnActiveLine(index, line, OnReconnected); }

void OnConnectedLine(int index, const std::string& line) {
  if (!IsRestartingLine(line)) return;
  RecordOf(index).state = ConnectionState::Reconnecting;
  RefreshTray();
  ShowState(index, 1227, IDI_CONNECTING);
}

// A line that moves the state on is offered to the handler of the new state too.
void HandleLine(int index, const std::string& line) {
  ConnectionRecord& record = RecordOf(index);
  if (record.state.load() == ConnectionState::Connecting) OnConnectingLine(index, line);
  if (record.state.load() == ConnectionState::Connected) OnConnectedLine(index, line);
  if (record.state.load() == ConnectionState::Reconnecting) OnReconnectingLine(index, line);
}

void ReleaseRunHandles(ConnectionRecord& record) {
  CloseHandle(record.stdin_write.exchange(nullptr));
  CloseHandle(record.stdout_read.exchange(nullptr));
  CloseHandle(record.exit_event.exchange(nullptr));
  if (HANDLE process = record.process.exchange(nullptr)) CloseHandle(process);
}

// A run that ends badly: the window shows why, comes to the front, and closes after the message.
void ReportFailedRun(int index, UINT stateText, UINT messageId, const std::string& name) {
  ConnectionRecord& record = RecordOf(index);
  ShowState(index, stateText, IDI_DISCONNECTED);
  EnableStopButtons(index, false);
  HWND window = StatusWindowOf(index);
  SetForegroundWindow(window);
  ShowWindow(window, SW_SHOW);
  record.failed_attempts = 0;
  ShowMessageById(messageId, {name});
}

void CloseStatusWindow(int index) {
  if (HWND window = StatusWindowOf(index)) SendMessageA(window, WM_CLOSE, 0, 0);
}

void EndFailedAttempt(int index, UINT stateText, UINT messageId, const std::string& name) {
  ConnectionRecord& record = RecordOf(index);
  record.state = ConnectionState::Disconnecting;
  RefreshTray();
  if (record.auth_failed.load() != 0 && record.failed_attempts.load() < TheSettings().passphrase_attempts_value) {
    PostMessageA(static_cast<HWND>(TheSettings().hWnd), WM_COMMAND, kConnectCommandBase + index, 0);
    return;
  }
  ReportFailedRun(index, stateText, messageId, name);
  record.state = ConnectionState::Disconnected;
  CloseStatusWindow(index);
  record.restart = false;
}

// Decides what follows the end of the daemon's output. True when a restart already reset the menu.
bool FinishRun(int index) {
  ConnectionRecord& record = RecordOf(index);
  // Once the record is Disconnected a menu rescan may rewrite its texts: keep the name for the message.
  const std::string name = record.config_name;
  switch (record.state.load()) {
    case ConnectionState::Connected:
      record.failed_attempts = 0;
      record.state = ConnectionState::Disconnected;
      RefreshTray();
      ReportFailedRun(index, 1228, 1229, name);
      CloseStatusWindow(index);
      return false;
    case ConnectionState::Connecting:
      EndFailedAttempt(index, 1230, 1231, name);
      return false;
    case ConnectionState::Reconnecting:
      EndFailedAttempt(index, 1232, 1233, name);
      return false;
    case ConnectionState::Disconnecting:
      record.failed_attempts = 0;
      record.state = ConnectionState::Disconnected;
      RefreshTray();
      if (record.restart.load()) {
        SetConnectionMenuState(index, kMenuDisconnected);
        StartConnection(index);
        return true;
      }
      CloseStatusWindow(index);
      return false;
    case ConnectionState::Suspending:
      record.failed_attempts = 0;
      record.state = ConnectionState::Suspended;
      SetStateLine(index, 1234);
      RefreshTray();
      return false;
    default:
      return false;
  }
}

void MonitorRun(int index) {
  ConnectionRecord& record = RecordOf(index);
  record.state = ConnectionState::Connecting;
  RefreshTray();
  SetConnectionMenuState(index, kMenuConnecting);
  record.auth_failed = 0;
  LogQueueOf(index).shownLines = 0;

  LogFile log;
  if (!log.Open(record.log_path, FirstChar(TheSettings().append_string) == '1')) {
    ShowMessageById(1221, {record.log_path});
  }
  DaemonLineBuffer buffer;
  std::string line;
  const HANDLE output = static_cast<HANDLE>(record.stdout_read.load());
  while (ReadDaemonLine(output, index, buffer, line) == ReadResult::Line) {
    if (line.empty()) continue;
    log.WriteLine(line);
    QueueLogLine(index, line);
    HandleLine(index, line);
  }
  FlushLogLines(index);
  log.Close();
  ReleaseRunHandles(record);
  SetConnectionMenuState(index, kMenuStopping);
  DeleteProxyAuthFile();
  if (!FinishRun(index)) SetConnectionMenuState(index, kMenuDisconnected);
}

DWORD WINAPI OutputMonitorThread(LPVOID parameter) {
  MonitorRun(static_cast<int>(reinterpret_cast<INT_PTR>(parameter)));
  return 1;
}

}  // namespace

bool StartOutputMonitorThread(int index) {
  HANDLE thread = CreateThread(nullptr, 0, OutputMonitorThread, reinterpret_cast<LPVOID>(static_cast<INT_PTR>(index)),
                               0, nullptr);
  if (!thread) return false;
  CloseHandle(thread);  // never joined
  return true;
}

}  // namespace corvix
