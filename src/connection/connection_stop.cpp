#include "connection_stop.h"

#include <windows.h>

#include "connection_hooks.h"
#include "connection_start.h"
#include "globals.h"
#include "status_window.h"
#include "tray_icon.h"
#include "tray_menus.h"

namespace corvix {

namespace {

ConnectionRecord& RecordOf(int index) { return TheTable().records[index]; }

// The common tail of a stop and a suspend: the window shows the wait, then the daemon is told to exit.
void SignalExit(int index) {
  EnableStopButtons(index, false);
  SetConnectionMenuState(index, kMenuStopping);
  SetStateLine(index, 1220);
  SetEvent(static_cast<HANDLE>(RecordOf(index).exit_event.load()));
}

template <typename Done>
void WaitUntil(int attempts, DWORD pause, Done done) {
  for (int i = 0; i < attempts && !done(); ++i) Sleep(pause);
}

}  // namespace

void StopConnection(int index) {
  ConnectionRecord& record = RecordOf(index);
  record.state = ConnectionState::Disconnecting;
  if (!record.exit_event.load()) return;
  RunDisconnectScript(index, false);
  SignalExit(index);
}

void SuspendConnection(int index) {
  ConnectionRecord& record = RecordOf(index);
  record.state = ConnectionState::Suspending;
  record.restart = true;
  if (!record.exit_event.load()) return;
  SignalExit(index);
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

void RefreshTray() {
  const ConnectionTable& table = TheTable();
  const int service = TheSettings().service_state;
  if (service == kServiceRunning || CountConnectionsInState(table, ConnectionState::Connected) != 0) {
    SetTrayState(kTrayConnected);
  } else if (CountConnectionsInState(table, ConnectionState::Connecting) != 0 ||
             CountConnectionsInState(table, ConnectionState::Reconnecting) != 0 || service == kServiceStarting) {
    SetTrayState(kTrayConnecting);
  } else {
    SetTrayState(kTrayDisconnected);
  }
}

}  // namespace corvix
