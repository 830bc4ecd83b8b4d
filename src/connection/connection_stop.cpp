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
  if (!request.hasExitEvent) return;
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

void RefreshTray() {
  const ConnectionTable& table = TheTable();
  const int service = TheSettings().service_state;
  if (service == kServiceRunning || CountConnectionsInState(table, ConnectionState::Connected) != 0) {
    TheConnectionHooks().setTrayState(kTrayConnected);
  } else if (CountConnectionsInState(table, ConnectionState::Connecting) != 0 ||
             CountConnectionsInState(table, ConnectionState::Reconnecting) != 0 || service == kServiceStarting) {
    TheConnectionHooks().setTrayState(kTrayConnecting);
  } else {
    TheConnectionHooks().setTrayState(kTrayDisconnected);
  }
}

}  // namespace corvix
