#include "connection_stop.h"

#include <windows.h>

#include "connection_hooks.h"
#include "connection_start.h"
#include "globals.h"
#include "main_thread.h"
#include "run_handles.h"
#include "run_threads.h"
#include "sent_message_wait.h"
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

// What a stop's disconnect step needs, copied when the stop began.
struct DisconnectStep {
  RunId run = 0;
  ScriptConfig config;
};

// A stop's disconnect step: the disconnect script, then the daemon is told to exit.
void TakeDisconnectStep(const DisconnectStep& step) {
  RunDisconnectScript(step.config, false);
  SignalExit(step.config.index, step.run);
}

// The step waits on the connect step's route commands and on its script; at the end the main thread waits
// for it, answering the monitors meanwhile, at most this long beyond the script's own time-out. A step that
// takes longer goes on alone: the end of the engine tells every daemon to exit anyway.
constexpr DWORD kStepWaitBeyondScriptMs = 15000;

void WaitForDisconnectStep(HANDLE worker) {
  const int scriptSeconds = TheSettings().disconnectscript_timeout_value;
  const DWORD scriptMs = scriptSeconds > 0 ? static_cast<DWORD>(scriptSeconds) * 1000 : 0;
  win::WaitAnsweringSentMessages(worker, scriptMs + kStepWaitBeyondScriptMs);
}

enum class StepOn { Worker, Caller };

void Stop(int index, StepOn where) {
  const StopRequest request = RequestStop(RecordOf(index), ConnectionState::Disconnecting);
  if (request.endedSuspension) {
    // The suspended run's window has nothing more to show.
    if (HWND window = StatusWindowOf(index)) PostMessageA(window, WM_CLOSE, 0, 0);
    TheConnectionHooks().setConnectionMenuState(index, kMenuDisconnected);
    RefreshTray();
    return;
  }
  // A second Disconnect of the run (tray and status window, or both at once) leaves the step to the first,
  // which signals the exit once its script is done.
  if (!request.hasExitEvent || !request.takesDisconnectStep) return;
  const DisconnectStep step{request.run, ScriptConfigOf(index)};
  // The main thread keeps serving the status windows and the tray while the step runs; at the end it waits
  // for each step in turn, so the scripts run one after the other.
  if (OnMainThread()) {
    const win::UniqueHandle worker = StartWorkerThread([step] { TakeDisconnectStep(step); });
    if (worker) {
      if (where == StepOn::Caller) WaitForDisconnectStep(worker.get());
      return;
    }
  }
  TakeDisconnectStep(step);
}

template <typename Done>
void WaitUntil(int attempts, DWORD pause, Done done) {
  for (int i = 0; i < attempts && !done(); ++i) win::SleepAnsweringSentMessages(pause);
}

}  // namespace

void StopConnection(int index) { Stop(index, StepOn::Worker); }

void ReconnectConnection(int index) {
  RecordOf(index).restart = true;
  StopConnection(index);
}

void SuspendConnection(int index) {
  const StopRequest request = RequestStop(RecordOf(index), ConnectionState::Suspending);
  if (!request.hasExitEvent) return;
  SignalExit(index, request.run);
}

void CarryConnectAfterStop(RunTicket ticket) {
  constexpr UINT kConnectCommandBase = 300;
  if (!TakeConnectAfterStop(RecordOf(ticket.index), ticket.run) || EngineShuttingDown()) return;
  PostMessageA(MainWindow(), WM_COMMAND, kConnectCommandBase + static_cast<UINT>(ticket.index), 0);
}

void StopAllConnections() {
  ConnectionTable& table = TheTable();
  const int count = table.count.load();
  for (int i = 0; i < count; ++i) {
    // At the end the scripts run one after the other before the wait, as the user expects of an exit.
    if (table.records[i].state.load() != ConnectionState::Disconnected) Stop(i, StepOn::Caller);
  }
  WaitUntil(20, 250,
            [&] { return CountConnectionsInState(table, ConnectionState::Disconnected) == table.count.load(); });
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
  if (service == kServiceRunning) return kTrayConnected;
  if (const int connected = CountConnectionsInState(table, ConnectionState::Connected); connected != 0) {
    // Amber only while no connection is fine.
    return CountStalledConnections(table) == connected ? kTrayStalled : kTrayConnected;
  }
  if (CountConnectionsInState(table, ConnectionState::Connecting) != 0 ||
      CountConnectionsInState(table, ConnectionState::Reconnecting) != 0 || service == kServiceStarting) {
    return kTrayConnecting;
  }
  return kTrayDisconnected;
}

}  // namespace

void RefreshTray() {
  if (!OnMainThread()) {
    PostMessageA(MainWindow(), kRefreshTrayMessage, kTrayFromTable, 0);
    return;
  }
  TheConnectionHooks().setTrayState(TrayStateFromTable());
}

void ApplyTrayRefresh(unsigned long long request) {
  const int fromTable = TrayStateFromTable();
  // The check's verdict counts only while a connection is still up when the main thread gets to it.
  if (request == kTrayConnecting && (fromTable == kTrayConnected || fromTable == kTrayStalled)) {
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
