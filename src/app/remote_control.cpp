#include "remote_control.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "connection_stop.h"
#include "globals.h"
#include "remote_command.h"
#include "run_lifecycle.h"
#include "run_threads.h"

namespace corvix {

namespace {

bool IsActive(int index) {
  ConnectionRecord& record = TheTable().records[index];
  return RecordHasRun(record.state.load(), IsBusy(record));
}

// A suspended connection has no run but would come back on wake: a stop ends its suspension.
bool HasSomethingToStop(int index) {
  return IsActive(index) || TheTable().records[index].state.load() == ConnectionState::Suspended;
}

// The menu's own commands, so a request does exactly what the tray would do.
void SendMenuCommand(HWND mainWindow, unsigned id) { SendMessageA(mainWindow, WM_COMMAND, id, 0); }

void Carry(HWND mainWindow, RemoteAction action, int index) {
  switch (action) {
    case RemoteAction::Nothing:
      return;
    case RemoteAction::Connect:
      SendMenuCommand(mainWindow, 300 + static_cast<unsigned>(index));
      return;
    case RemoteAction::Disconnect:
      SendMenuCommand(mainWindow, 400 + static_cast<unsigned>(index));
      return;
    case RemoteAction::Reconnect:
      // Carried out later than decided (see CarryPending): the run may have ended, or a restart begun.
      if (IsStarting(TheTable().records[index])) return;
      if (IsActive(index)) {
        ReconnectConnection(index);
      } else {
        SendMenuCommand(mainWindow, 300 + static_cast<unsigned>(index));
      }
      return;
    case RemoteAction::DisconnectAll:
      for (int i = 0; i < TheTable().count.load(); ++i) {
        if (HasSomethingToStop(i)) SendMenuCommand(mainWindow, 400 + static_cast<unsigned>(i));
      }
      return;
    case RemoteAction::Exit:
      // No question: the caller asked for the end. Destroying the window stops every connection as at
      // any exit.
      DestroyWindow(mainWindow);
      return;
  }
}

// A request that arrives while the main thread carries out another one (a start waiting on its question or
// its pre-connect script, the Exit question, the waits of the end) answers its caller at once, as decided
// then, and is carried out once that one is over: one request never runs inside another.
struct PendingRequest {
  RemoteAction action;
  int index;
};
std::deque<PendingRequest> g_pending;
int g_carrying = 0;  // main thread: how deep it is in carrying out requests and menu commands

void CarryPending(HWND mainWindow) {
  while (!g_pending.empty()) {
    const PendingRequest next = g_pending.front();
    g_pending.pop_front();
    ++g_carrying;
    Carry(mainWindow, next.action, next.index);
    --g_carrying;
  }
}

// A start of the record is in progress: for disconnect_all, of any record.
bool StartInProgress(std::optional<int> index) {
  if (index) return IsStarting(TheTable().records[*index]);
  for (int i = 0; i < TheTable().count.load(); ++i) {
    if (IsStarting(TheTable().records[i])) return true;
  }
  return false;
}

// How long a stalled run has received nothing; 0 when it is not stalled.
std::uint32_t StalledSecondsOf(const ConnectionRecord& record) {
  const TrafficReading traffic = record.traffic.Read();
  if (!traffic.stalled) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(traffic.quietSeconds, UINT32_MAX));
}

}  // namespace

CarryingRequest::CarryingRequest(HWND mainWindow) : mainWindow_(mainWindow) { ++g_carrying; }

CarryingRequest::~CarryingRequest() {
  if (--g_carrying == 0) CarryPending(mainWindow_);
}

// The current run's totals go to the caller's reply window, and only to a window of that class: the request
// may come from any process, and the instance writes into no other window. Posted, never sent: the window
// may belong to a program that hangs, and the main thread waits on no other program.
void PostStats(HWND sender, int index) {
  static_assert(sizeof(WPARAM) >= sizeof(std::uint64_t) && sizeof(LPARAM) >= sizeof(std::uint64_t),
                "each counter travels whole in a message parameter");
  char className[64] = {};
  if (sender == nullptr || !GetClassNameA(sender, className, sizeof className) ||
      std::string_view(className) != kStatsReplyClass) {
    return;
  }
  ConnectionRecord& record = TheTable().records[index];
  const bool hasRun = RecordHasRun(record.state.load(), IsBusy(record));
  const TrafficReading traffic = hasRun ? record.traffic.Read() : TrafficReading{};
  PostMessageA(sender, kStatsReplyMessage, static_cast<WPARAM>(traffic.received), static_cast<LPARAM>(traffic.sent));
}

LRESULT OnRemoteCommand(HWND mainWindow, HWND sender, const COPYDATASTRUCT* data) {
  if (data == nullptr || data->dwData != kRemoteCommandTag) return FALSE;
  // Any process on the desktop can send this: nothing is read beyond cbData, nor more than a request holds.
  if (data->lpData == nullptr || data->cbData == 0 || data->cbData > kRemotePayloadCapacity) {
    return EncodeRemoteReply(RemoteExit::Usage);
  }
  const RemoteParse parsed = DecodeRemoteRequest({static_cast<const char*>(data->lpData), data->cbData});
  if (!parsed.request) return EncodeRemoteReply(parsed.failure);
  const RemoteRequest& request = *parsed.request;

  std::optional<int> index;
  if (!request.name.empty()) {
    index = FindConfigByName(TheTable(), request.name);
    if (!index) return EncodeRemoteReply(RemoteExit::NoSuchConfig);
  }
  const bool active = index && (request.verb == RemoteVerb::Disconnect ? HasSomethingToStop(*index) : IsActive(*index));
  const bool starting =
      request.verb != RemoteVerb::Status && request.verb != RemoteVerb::Exit && StartInProgress(index);
  const RemoteDecision decision =
      DecideRemote(request.verb, active, FlagIsOn(TheSettings().service_only), EngineShuttingDown(), starting);
  std::optional<ConnectionState> state;
  std::uint32_t stalledSeconds = 0;
  if (request.verb == RemoteVerb::Status) {
    ConnectionRecord& record = TheTable().records[*index];
    state = ReportedState(record.state.load(), IsBusy(record));
    stalledSeconds = StalledSecondsOf(record);
  }
  if (request.verb == RemoteVerb::Stats) PostStats(sender, *index);
  const auto reply = static_cast<LRESULT>(EncodeRemoteReply(decision.code, state, stalledSeconds));
  // The caller has its answer before a start's question or script can keep the main thread.
  ReplyMessage(reply);
  if (decision.action == RemoteAction::Nothing) return reply;
  g_pending.push_back({decision.action, index.value_or(-1)});
  if (g_carrying == 0) CarryPending(mainWindow);
  return reply;
}

}  // namespace corvix
