#include "connection_stop.h"

#include <windows.h>

#include "connection_hooks.h"
#include "connection_start.h"
#include "globals.h"
#include "run_handles.h"
#include "run_threads.h"
#include "menu_layout.h"
#include "status_window.h"
#include "tray_state.h"

namespace corvix {

namespace {

ConnectionRecord& RecordOf(int index) { return TheTable().records[index]; }

// The common tail of a stop and a suspend: the window shows the wait, then the daemon is told to exit.
// A run that ended meanwhile (the disconnect script may take long) is left as it is.
void SignalExit(int index, RunId run) {
  if (!RunHasDaemon(RecordOf(index), run)) return;
  EnableStopButtons(index, false);
  TheConnectionHooks().setConnectionMenuState(index, kMenuStopping);
  SetStateLine(index, 1220);
  SignalRunExit(RecordOf(index), run);
}

template <typename Done>
void WaitUntil(int attempts, DWORD pause, Done done) {
  for (int i = 0; i < attempts && !done(); ++i) Sleep(pause);
}

}  // namespace

void StopConnection(int index) {
  const StopRequest request = RequestStop(RecordOf(index), ConnectionState::Disconnecting);
  // A second Disconnect of the run (tray and status window, or both at once) leaves the step to the first,
  // which signals the exit once its script is done.
  if (!request.hasExitEvent || !request.takesDisconnectStep) return;
  RunDisconnectScript(index, false);
  SignalExit(index, request.run);
}

void SuspendConnection(int index) {
  const StopRequest request = RequestStop(RecordOf(index), ConnectionState::Suspending);
  if (!request.hasExitEvent) return;
  SignalExit(index, request.run);
}

void StopAllConnections() {
  ConnectionTable& table = TheTable();
  const int count = table.count.load();
  for (int i = 0; i < count; ++i) {
    if (table.records[i].state.load() != ConnectionState::Disconnected) StopConnection(i);
  }
  WaitUntil(20, 250, [&] { return CountConnectionsInState(table, ConnectionState::Disconnected) == table.count.load(); });
}

void SuspendAllConnections() {
  if (FirstChar(TheSettings().disconnect_on_suspend) != '1') return;
  ConnectionTable& table = TheTable();
  const int count = table.count.load();
  for (int i = 0; i < count; ++i) {
    if (table.records[i].state.load() == ConnectionState::Connected) SuspendConnection(i);
  }
  WaitUntil(10, 500, [&] { return CountConnectionsInState(table, ConnectionState::Suspending) == 0; });
}

void ResumeConnections() {
  ConnectionTable& table = TheTable();
  const int count = table.count.load();
  for (int i = 0; i < count; ++i) {
    if (table.records[i].state.load() == ConnectionState::Suspended) StartConnection(i);
    if (table.records[i].state.load() == ConnectionState::Suspending) StopConnection(i);
  }
}

void EndEngine(unsigned long timeoutMs) {
  const auto signalEveryDaemon = [] {
    for (ConnectionRecord& record : TheTable().records) SignalDaemonExit(record);
  };
  signalEveryDaemon();
  WaitForMonitorThreads(timeoutMs);
  signalEveryDaemon();
}

namespace {

int TrayStateFromTable() {
  const ConnectionTable& table = TheTable();
  const int service = TheSettings().service_state;
  if (service == kServiceRunning || CountConnectionsInState(table, ConnectionState::Connected) != 0) {
    return kTrayConnected;
  }
  if (CountConnectionsInState(table, ConnectionState::Connecting) != 0 ||
      CountConnectionsInState(table, ConnectionState::Reconnecting) != 0 || service == kServiceStarting) {
    return kTrayConnecting;
  }
  return kTrayDisconnected;
}

bool OnMainThread(HWND mainWindow) { return GetWindowThreadProcessId(mainWindow, nullptr) == GetCurrentThreadId(); }

}  // namespace

void RefreshTray() {
  const HWND mainWindow = static_cast<HWND>(TheSettings().hWnd);
  if (mainWindow && !OnMainThread(mainWindow)) {
    PostMessageA(mainWindow, kRefreshTrayMessage, kTrayFromTable, 0);
    return;
  }
  TheConnectionHooks().setTrayState(TrayStateFromTable());
}

void ApplyTrayRefresh(unsigned long long request) {
  const int fromTable = TrayStateFromTable();
  // The check's verdict counts only while a connection is still up when the main thread gets to it.
  if (request == kTrayConnecting && fromTable == kTrayConnected) {
    TheConnectionHooks().setTrayState(kTrayConnecting);
  } else {
    TheConnectionHooks().setTrayState(fromTable);
  }
}

void PostTrayVerdict(int state) {
  const HWND mainWindow = static_cast<HWND>(TheSettings().hWnd);
  if (mainWindow) PostMessageA(mainWindow, kRefreshTrayMessage, static_cast<WPARAM>(state), 0);
}

}  // namespace corvix
