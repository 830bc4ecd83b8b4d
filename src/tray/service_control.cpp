/*
 * Carries out service requests on a worker thread while the main thread keeps the state. Begin
 * checks a request and hands the worker an Operation; the worker runs the scripts and the service
 * manager's calls and posts events back. OnServiceEvent applies each event and, on the one marked
 * last, lets the next request in, so every path through RunOperation must end with exactly one
 * such event. One cancel event, set at the program's end, cuts the pauses short and keeps further
 * scripts from starting.
 */
#include "service_control.h"

#include <cstdint>
#include <optional>

#include "connection_hooks.h"
#include "connection_stop.h"
#include "globals.h"
#include "main_thread.h"
#include "messages.h"
#include "rights_refusal.h"
#include "sc_handle.h"
#include "sent_message_wait.h"
#include "service_rules.h"
#include "tray_icon.h"
#include "tray_menus.h"
#include "unique_handle.h"

namespace corvix {

using win::ScHandle;
using win::UniqueHandle;

namespace {

constexpr const char* kServiceName = "OpenVPNService";
constexpr DWORD kRestartPauseMs = 1000;
constexpr SIZE_T kWorkerStack = 256 * 1024;
constexpr UINT kOpenFailedText = 1702;
constexpr UINT kStartFailedText = 1703;
constexpr UINT kQueryFailedText = 1704;
constexpr UINT kOpenManagerFailedText = 1706;
constexpr UINT kStopFailedText = 1707;
constexpr UINT kRightsLackingText = 1708;

// Main thread only.
bool g_operationRunning = false;
// Kept so that EndServiceControl can wait for the thread; closing the handle does not stop the
// thread.
UniqueHandle g_worker;
// Manual reset; set once, when the program ends. Never closed: a worker that outlives the end's bounded
// wait may still wait on it.
HANDLE g_cancel = nullptr;

// Filled on the main thread, so that the worker need not read the main thread's variables.
struct Operation {
  ServiceRequest request;
  HWND window;
  HANDLE cancel;
};

int TableCount() { return TheTable().count.load(); }

// A zero timeout only looks. The event is manual reset, so looking does not use the signal up for
// later tests.
bool Cancelled(HANDLE cancel) { return WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0; }

// A pause the program's end cuts short; false when it did.
bool Pause(HANDLE cancel, DWORD ms) { return WaitForSingleObject(cancel, ms) == WAIT_TIMEOUT; }

// Posted rather than sent, so the worker does not block on a main thread that may be waiting for
// it at the program's end.
void Report(const Operation& operation, ServiceEvent event, bool last) {
  PostMessageA(operation.window, kServiceEventMessage, static_cast<WPARAM>(event), last ? 1 : 0);
}

// Empty when the query fails; callers that report the failure read GetLastError straight
// afterwards.
std::optional<ServiceProgress> QueryProgress(SC_HANDLE service) {
  SERVICE_STATUS status = {};
  if (!QueryServiceStatus(service, &status)) return std::nullopt;
  return ServiceProgress{status.dwCurrentState, status.dwCheckPoint, status.dwWaitHint};
}

// Binds the polling to this service and to the cancel event: the pause yields false once the
// program is ending, and the query yields nothing when it fails.
ServiceProgress WaitWhile(std::uint32_t pendingState, SC_HANDLE service, ServiceProgress first, HANDLE cancel) {
  const PendingWaitCalls calls = {
      .tick = [] { return static_cast<std::uint32_t>(GetTickCount()); },
      .pause = [cancel](std::uint32_t ms) { return Pause(cancel, ms); },
      .query = [service] { return QueryProgress(service); },
  };
  return WaitWhilePending(pendingState, first, calls);
}

void ShowOpenManagerFailure() {
  const DWORD error = GetLastError();
  // The code goes in as a signed 32-bit number: 5 stays 5, while 0x80070005 would become
  // -2147024891.
  ShowServiceFailure(error, kOpenManagerFailedText, {static_cast<std::int64_t>(static_cast<std::int32_t>(error))});
}

// A restart asked the service to stop just before: give a slow stop the time it asks for, so that the
// start does not fail only because the service is still on its way down.
void WaitUntilStopped(SC_HANDLE service, HANDLE cancel) {
  // A failed query is passed over: the start is tried anyway and reports its own error.
  if (const std::optional<ServiceProgress> status = QueryProgress(service)) {
    WaitWhile(kStatusStopPending, service, *status, cancel);
  }
}

// Opens the service, runs the pre-connect scripts, starts it and waits while it is start-pending.
// Empty when a step failed (its message has been shown) or the program is ending.
std::optional<ServiceProgress> StartAndWait(HANDLE cancel, bool afterStop) {
  const ScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) {
    ShowOpenManagerFailure();
    return std::nullopt;
  }
  // Query access is needed besides start, because both waits poll through this handle.
  const ScHandle service(OpenServiceA(manager.get(), kServiceName, SERVICE_START | SERVICE_QUERY_STATUS));
  if (!service) {
    ShowServiceFailure(GetLastError(), kOpenFailedText);
    return std::nullopt;
  }
  if (afterStop) WaitUntilStopped(service.get(), cancel);
  for (int i = 0; i < TableCount() && !Cancelled(cancel); ++i) RunPreConnectScript(i);
  // Tested again after the loop, since the end may come during the last script and the service
  // must not be started then.
  if (Cancelled(cancel)) return std::nullopt;
  // Started by someone else since we looked: it runs, which is what was asked for.
  if (!StartServiceA(service.get(), 0, nullptr)) {
    const DWORD error = GetLastError();
    if (error != ERROR_SERVICE_ALREADY_RUNNING) {
      ShowServiceFailure(error, kStartFailedText, NoMessageArgs(), nullptr);
      return std::nullopt;
    }
  }
  const std::optional<ServiceProgress> status = QueryProgress(service.get());
  if (!status) {
    ShowServiceFailure(GetLastError(), kQueryFailedText);
    return std::nullopt;
  }
  const ServiceProgress last = WaitWhile(kStatusStartPending, service.get(), *status, cancel);
  // Without this test, a wait cut short could return a service still start-pending, and RunStart
  // would show a failure message while the program ends.
  if (Cancelled(cancel)) return std::nullopt;
  return last;
}

bool RunStart(HANDLE cancel, bool afterStop) {
  const std::optional<ServiceProgress> last = StartAndWait(cancel, afterStop);
  if (!last) return false;
  if (last->currentState != kStatusRunning) {
    ShowMessageById(1705);
    return false;
  }
  // The service runs by now, so an end that skips the remaining scripts still counts as a
  // successful start.
  for (int i = 0; i < TableCount() && !Cancelled(cancel); ++i) RunConnectScript(i, true);
  return true;
}

// True means that the stop was accepted or that the service was not active, not that it has
// finished stopping; a restart waits for that in WaitUntilStopped.
bool RunStop(HANDLE cancel) {
  const ScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) {
    ShowOpenManagerFailure();
    return false;
  }
  const ScHandle service(OpenServiceA(manager.get(), kServiceName, SERVICE_STOP));
  if (!service) {
    ShowServiceFailure(GetLastError(), kOpenFailedText);
    return false;
  }
  // The scripts run before the stop is requested, so they have run even when the service manager
  // then refuses it.
  for (int i = 0; i < TableCount() && !Cancelled(cancel); ++i) RunDisconnectScript(ScriptConfigOf(i), true);
  SERVICE_STATUS status = {};
  // Stopped by someone else meanwhile: it is stopped, which is what was asked for.
  if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) {
    const DWORD error = GetLastError();
    if (error != ERROR_SERVICE_NOT_ACTIVE) {
      ShowServiceFailure(error, kStopFailedText);
      return false;
    }
  }
  return true;
}

void RunOperation(const Operation& operation) {
  switch (operation.request) {
    case ServiceRequest::Start:
      Report(operation, RunStart(operation.cancel, false) ? ServiceEvent::StartSucceeded : ServiceEvent::StartFailed,
             true);
      break;
    case ServiceRequest::Stop:
      Report(operation, RunStop(operation.cancel) ? ServiceEvent::StopSucceeded : ServiceEvent::StopFailed, true);
      break;
    case ServiceRequest::Restart:
      // The result does not decide whether the start follows: after a failed stop the start is
      // still tried, and a service still running then passes as already started.
      Report(operation, RunStop(operation.cancel) ? ServiceEvent::StopSucceeded : ServiceEvent::StopFailed, false);
      if (!Pause(operation.cancel, kRestartPauseMs)) {
        // The stop's result has gone out already, but not as the last event; without this one the
        // operation would count as running for good.
        Report(operation, ServiceEvent::StopFailed, true);
        break;
      }
      Report(operation, ServiceEvent::StartBegun, false);
      Report(operation, RunStart(operation.cancel, true) ? ServiceEvent::StartSucceeded : ServiceEvent::StartFailed,
             true);
      break;
  }
}

DWORD WINAPI OperationThread(LPVOID parameter) {
  const Operation operation = *static_cast<Operation*>(parameter);
  // The worker owns the record from the moment the thread exists; with the copy made, it is freed
  // before the slow part.
  delete static_cast<Operation*>(parameter);
  RunOperation(operation);
  return 0;
}

// An event without a new state changes nothing, and the balloon is skipped with it.
void ApplyServiceEvent(ServiceEvent event) {
  const ServiceEventEffect effect = EffectOfServiceEvent(event);
  if (!effect.newState) return;
  TheSettings().service_state = *effect.newState;
  SetServiceMenuState();
  RefreshTray();
  if (effect.showStartedBalloon) ShowBalloon(LoadMessageText(1305, 63), " ");
}

void SetServiceState(int state) {
  TheSettings().service_state = state;
  SetServiceMenuState();
}

bool Begin(ServiceRequest request) {
  if (!ServiceRequestAccepted(request, TheSettings().service_state, g_operationRunning)) return false;
  if (!g_cancel) g_cancel = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The cancel event stays set once the end has begun, so no request is taken after that.
  if (!g_cancel || Cancelled(g_cancel)) return false;
  // Applied directly, not posted, so the menus and tray show the start before this returns. A
  // failed thread creation below takes it back with StartFailed.
  if (request == ServiceRequest::Start) ApplyServiceEvent(ServiceEvent::StartBegun);
  auto* operation = new Operation{request, MainWindow(), g_cancel};
  // With the reservation flag, the 256 KB are the stack's reserved address space instead of its
  // initially committed memory.
  g_worker.reset(
      CreateThread(nullptr, kWorkerStack, OperationThread, operation, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!g_worker) {
    delete operation;
    if (request == ServiceRequest::Start) ApplyServiceEvent(ServiceEvent::StartFailed);
    return false;
  }
  // Setting this after the thread has begun is early enough: its events are posted, and this same
  // thread handles them only after returning to a message loop.
  g_operationRunning = true;
  return true;
}

}  // namespace

bool QueryVpnService() {
  const ScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) {
    SetServiceState(kServiceUnavailable);
    return false;
  }
  const ScHandle service(OpenServiceA(manager.get(), kServiceName, SERVICE_QUERY_STATUS));
  if (!service) {
    ShowServiceFailure(GetLastError(), kOpenFailedText);
    SetServiceState(kServiceUnavailable);
    return false;
  }
  const std::optional<ServiceProgress> status = QueryProgress(service.get());
  if (!status) {
    ShowServiceFailure(GetLastError(), kQueryFailedText);
    // Unlike the two failures above, this one leaves the service state as it was.
    return false;
  }
  // Pending states count as stopped here: a service still start-pending gives kServiceStopped and
  // a disconnected tray.
  const bool running = status->currentState == kStatusRunning;
  SetServiceState(running ? kServiceRunning : kServiceStopped);
  SetTrayState(running ? kTrayConnected : kTrayDisconnected);
  return running;
}

bool StartVpnService() { return Begin(ServiceRequest::Start); }
bool StopVpnService() { return Begin(ServiceRequest::Stop); }
bool RestartVpnService() { return Begin(ServiceRequest::Restart); }

void OnServiceOnlyDoubleClick() {
  if (g_operationRunning) return;
  switch (TheSettings().service_state) {
    case kServiceStopped:
      StartVpnService();
      break;
    case kServiceRunning: {
      // The question's own message loop lets further clicks through: they must not ask again, and a
      // request taken meanwhile is checked again by Stop.
      static bool asking = false;
      if (asking) return;
      asking = true;
      const bool stop = AskMessageById(1022, kProgramTitle, MB_SETFOREGROUND) == IDYES;
      asking = false;
      if (stop) StopVpnService();
      break;
    }
    default:
      break;
  }
}

bool ServiceOperationRunning() { return g_operationRunning; }

void OnServiceEvent(WPARAM event, LPARAM last) {
  ApplyServiceEvent(static_cast<ServiceEvent>(event));
  if (last) {
    g_operationRunning = false;
    g_worker.reset();
  }
}

void ShowServiceFailure(DWORD error, UINT textId, const MessageArgs& args, const char* title) {
  if (error == ERROR_ACCESS_DENIED) {
    // Later refusals are silent, but the failed operation still posts its failure event.
    if (TheRightsNotices().First(RightsKind::ServiceControl)) ShowMessageById(kRightsLackingText);
    return;
  }
  ShowMessageById(textId, args, title);
}

void EndServiceControl(DWORD timeoutMs) {
  // This ends pauses only; a script or service manager call under way is not interrupted, hence
  // the bounded wait below.
  if (g_cancel) SetEvent(g_cancel);
  // The main thread: the monitors' messages to their windows go on meanwhile.
  if (g_worker) win::WaitAnsweringSentMessages(g_worker.get(), timeoutMs);
}

}  // namespace corvix
