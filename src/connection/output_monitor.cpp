#include "output_monitor.h"

#include <windows.h>

#include <optional>
#include <string>

#include "connection_hooks.h"
#include "connection_start.h"
#include "connection_stop.h"
#include "globals.h"
#include "line_texts.h"
#include "log_file.h"
#include "local_time.h"
#include "log_queue.h"
#include "management_channel.h"
#include "management_lines.h"
#include "menu_layout.h"
#include "messages.h"
#include "ole_date.h"
#include "output_rules.h"
#include "prompts.h"
#include "read_daemon_line.h"
#include "remembered_answers.h"
#include "resource_ids.h"
#include "route_lines.h"
#include "run_output.h"
#include "run_handles.h"
#include "run_events.h"
#include "run_lifecycle.h"
#include "sent_answers.h"
#include "service_run.h"
#include "status_window.h"
#include "text.h"
#include "tray_state.h"

namespace corvix {

namespace {

constexpr UINT kConnectCommandBase = 300;

ConnectionRecord& RecordOf(int index) { return TheTable().records[index]; }

void ShowState(int index, UINT textId, int iconId) {
  SetStateLine(index, textId);
  SetStatusIcon(StatusWindowOf(index), iconId);
}

// The channel's address may come just after the daemon printed that the tunnel is up.
constexpr DWORD kChannelAddressWaitMs = 1000;

using S = ConnectionState;

void OnFirstConnect(RunTicket ticket, ManagementChannel* channel) {
  const int index = ticket.index;
  ConnectionRecord& record = RecordOf(index);
  // A stop that arrived before the connect step added its routes and timers wins: the run is going down.
  if (!RunConnectStep(index, ticket.run)) return;
  record.connected_since = LocalNowAsOleDate();
  // A stop that arrived while the connect script ran wins as well.
  if (!MarkRunConnected(record, ticket.run, S::Connecting)) return;
  TheConnectionHooks().setConnectionMenuState(index, kMenuConnected);
  RefreshTray();
  TheConnectionHooks().deleteProxyAuthFile(index, ticket.run);
  record.failed_attempts = 0;
  ShowState(index, 1222, IDI_CONNECTED);
  if (FirstChar(TheSettings().show_balloon) != '0') {
    if (channel && record.ip.Get().empty()) channel->WaitForAddress(kChannelAddressWaitMs);
    ShowConnectedBalloon(index);
  }
  ShowWindow(StatusWindowOf(index), SW_HIDE);
}

void OnReconnected(RunTicket ticket) {
  const int index = ticket.index;
  if (!MarkRunConnected(RecordOf(index), ticket.run, S::Reconnecting)) return;
  RefreshTray();
  ShowState(index, 1222, IDI_CONNECTED);
  if (FirstChar(TheSettings().show_balloon) == '2') ShowConnectedBalloon(index);
}

void EnterReconnecting(RunTicket ticket) {
  ConnectionRecord& record = RecordOf(ticket.index);
  if (!MoveRunState(record, ticket.run, S::Connected, S::Reconnecting)) return;
  // The daemon begins again: the next tunnel may get other addresses.
  record.ip.Set(std::string());
  record.ip6.Set(std::string());
  RefreshTray();
  ShowState(ticket.index, 1227, IDI_CONNECTING);
}

// Carries out what the table decided for one event of the line.
void Carry(RunTicket ticket, RunAction action, const ConnectingLineVerdict& verdict,
           ManagementChannel* channel = nullptr) {
  const int index = ticket.index;
  ConnectionRecord& record = RecordOf(index);
  switch (action) {
    case RunAction::None:
      break;
    case RunAction::ConnectStep:
      OnFirstConnect(ticket, channel);
      break;
    case RunAction::Reconnected:
      OnReconnected(ticket);
      break;
    case RunAction::EnterReconnecting:
      EnterReconnecting(ticket);
      break;
    case RunAction::CountFailure:
      record.failed_attempts.fetch_add(1);
      record.auth_failed = 1;
      record.restart = true;
      // A daemon that reads its secret again by itself (from a file) is refused without ever asking: the
      // run ends here once the attempts are used up, before the server sees another.
      if (AttemptsUsedUp(record, TheSettings().passphrase_attempts_value)) SignalRunExit(record, ticket.run);
      break;
    case RunAction::StopExpired:
      StopConnection(index);
      ShowMessageById(1225);
      break;
    case RunAction::StopNotYetValid:
      StopConnection(index);
      ShowMessageById(1226);
      break;
    case RunAction::KeepAddress:
      if (verdict.assignedIp) record.ip.Set(*verdict.assignedIp);
      break;
  }
  SettleRememberedAnswers(ticket, action, verdict);
}

// The first two "route ADD " lines of a Connecting run tell automatic routing the run's routes.
void HandRouteLine(RunTicket ticket, const std::string& line, int& routeLines) {
  const RouteOrigin origin{ticket.index, ticket.run};
  switch (NextRouteLineUse(line, routeLines)) {
    case RouteLineUse::ServerRoute:
      TheConnectionHooks().serverRouteLine(line, origin);
      break;
    case RouteLineUse::DefaultRoute:
      TheConnectionHooks().defaultRouteLine(line, origin);
      break;
    case RouteLineUse::None:
      break;
  }
}

// The daemon could not listen for its management channel (another program holds the port) and ends: the
// run is started again without one, so the connection goes on as it would without a channel.
void RestartWithoutChannel(RunTicket ticket) {
  ConnectionRecord& record = RecordOf(ticket.index);
  record.management_refused = true;
  if (MoveRunState(record, ticket.run, S::Connecting, S::Disconnecting)) record.restart = true;
}

}  // namespace

RunOutput::RunOutput(RunTicket ticket, ManagementChannel* channel, PromptSession& prompts)
    : ticket_(ticket),
      channel_(channel),
      prompts_(prompts),
      // The connected marker is one of the texts every line is scanned for (it always is, but the table's
      // value is only a text): a line without any of them then needs nothing more.
      markerScanned_(TheTable().connected_marker == TextOf(LineText::InitializationCompleted) ||
                     TheTable().connected_marker == TextOf(LineText::ArpFlush)) {
  ConnectionRecord& record = RecordOf(ticket.index);
  if (!log_.Open(record.log_path, FirstChar(TheSettings().append_string) == '1')) {
    ShowMessageById(1221, {record.log_path});
  }
}

RunOutput::~RunOutput() {
  FlushLogLines(ticket_.index);
  log_.Close();
}

void RunOutput::Take(std::string& line, bool whole) {
  // Text longer than any line of the daemon is logged as it came; nothing in it is the daemon's word.
  const LineTexts found = whole ? FindLineTexts(line) : LineTexts();
  if (RepeatsSentAnswer(found)) HideSentAnswers(line);
  const int index = ticket_.index;
  ForEachShownPiece(line, [this, index](std::string_view piece) {
    log_.WriteLine(piece);
    QueueLogLine(index, piece);
  });
  if (!whole) return;
  if (found.Has(LineText::DynamicChallenge) || found.Has(LineText::InfoCommandPushed)) prompts_.NoteLine(line);
  Handle(line, found);
}

// A line that moves the state on is offered to the new state too; each state reads the line as it found it.
void RunOutput::Handle(const std::string& line, const LineTexts& found) {
  if (!found.Any() && markerScanned_) return;  // nothing in it for any state
  const RunTicket ticket = ticket_;
  ConnectionRecord& record = RecordOf(ticket.index);
  if (!IsCurrentRun(record, ticket.run)) return;  // the line of a run that is over means nothing any more
  if (found.Has(LineText::Management) && channel_ && channel_->Enabled() && IsManagementBindFailure(line)) {
    RestartWithoutChannel(ticket);
    return;
  }
  if (found.Has(LineText::RouteAdd) && record.state.load() == S::Connecting) HandRouteLine(ticket, line, routeLines_);
  for (const S state : {S::Connecting, S::Connected, S::Reconnecting}) {
    if (record.state.load() != state) continue;
    if (state == S::Connected) {
      if (found.Has(LineText::ProcessRestarting)) Carry(ticket, NextAction(state, RunEvent::Restarting), {});
      continue;
    }
    const ConnectingLineVerdict verdict = ReadConnectingLine(line, TheTable().connected_marker, found);
    if (verdict.keyPasswordReason || verdict.keyPasswordSummary) prompts_.NoteKeyRefused();
    const bool countedFailure = failures_.Count(verdict, prompts_.Attempt());
    for (const RunEvent event : ActiveLineEvents(verdict, countedFailure)) {
      Carry(ticket, NextAction(state, event), verdict, channel_);
    }
  }
}

namespace {

// A run that ends badly: its window shows why, comes to the front, and the message follows.
void ReportEndedRun(HWND window, UINT stateText, UINT messageId, const std::string& name,
                    const std::string& reason = std::string()) {
  SetWindowStateLine(window, stateText);
  SetStatusIcon(window, IDI_DISCONNECTED);
  EnableWindowStopButtons(window, false);
  SetForegroundWindow(window);
  ShowWindow(window, SW_SHOW);
  if (reason.empty()) {
    ShowMessageById(messageId, {name});
  } else {
    ShowMessageById(messageId, {name, reason});
  }
}

void CloseWindowOfRun(HWND window) {
  if (window) SendMessageA(window, WM_CLOSE, 0, 0);
}

void RetryAfterAuthenticationFailure(int index) {
  if (EngineShuttingDown()) return;
  PostMessageA(static_cast<HWND>(TheSettings().hWnd), WM_COMMAND, kConnectCommandBase + index, 0);
}

// What follows the end of the daemon's output. `window` is the run's own status window. True when a
// restart already reset the menu.
bool FinishRun(RunTicket ticket, HWND window, const std::string& serviceFailure) {
  const int index = ticket.index;
  ConnectionRecord& record = RecordOf(index);
  // Once the record is free a menu rescan may rewrite its texts: keep the name for the message.
  const std::string name = record.config_name;
  const RunEnd end = EndRun(record, ticket.run, TheSettings().passphrase_attempts_value, !EngineShuttingDown());
  if (end != RunEnd::Nothing) RefreshTray();
  switch (end) {
    case RunEnd::Terminated:
      ReportEndedRun(window, 1228, 1229, name);
      CloseWindowOfRun(window);
      return false;
    case RunEnd::RetryAuthentication:
      RetryAfterAuthenticationFailure(index);
      return false;
    case RunEnd::FailedToConnect:
    case RunEnd::FailedToReconnect: {
      const bool reconnecting = end == RunEnd::FailedToReconnect;
      if (!reconnecting && !serviceFailure.empty()) {
        // The service refused or could not start the daemon: its own words say why.
        ReportEndedRun(window, 1230, 1581, name, serviceFailure);
      } else {
        ReportEndedRun(window, reconnecting ? 1232 : 1230, reconnecting ? 1233 : 1231, name);
      }
      SettleFailedRun(record, ticket.run);
      CloseWindowOfRun(window);
      return false;
    }
    case RunEnd::Restart:
      TheConnectionHooks().setConnectionMenuState(index, kMenuDisconnected);
      if (RestartConnection(index, ticket.run) == RestartOutcome::Cancelled) {
        // Stopped between the two runs: the stop had no daemon to end, so this run's end settles it.
        record.restart = false;
        SettleFailedRun(record, ticket.run);
        CloseWindowOfRun(window);
      }
      return true;
    case RunEnd::Closed:
      CloseWindowOfRun(window);
      return false;
    case RunEnd::Suspended:
      SetWindowStateLine(window, 1234);
      return false;
    case RunEnd::Nothing:
      return false;
  }
  return false;
}

// Reads the daemon's output pipe until the daemon closes it, and serves the run's channel meanwhile.
ReadResult ReadDaemonOutput(RunTicket ticket, RunOutput& output, PromptSession& prompts, ManagementChannel& channel) {
  ConnectionRecord& record = RecordOf(ticket.index);
  DaemonLineBuffer buffer;
  std::string line;
  RunOutputReader reader(static_cast<HANDLE>(record.stdout_read.load()), channel);
  ReadResult result;
  while ((result = reader.Next(buffer, line, &prompts)) == ReadResult::Line) {
    // The daemon went on past any prompt (a look first: a store on every line of a flood costs more).
    if (record.unanswered_prompt.load(std::memory_order_relaxed)) record.unanswered_prompt = false;
    if (line.empty()) continue;
    output.Take(line, buffer.LastLineWhole());
  }
  return result;
}

void MonitorRun(RunTicket ticket) {
  const int index = ticket.index;
  ConnectionRecord& record = RecordOf(index);
  if (BeginMonitoring(record, ticket.run, EngineShuttingDown()) == MonitorStart::EndAtOnce) {
    // Stopped or suspended while it was starting, or the program ends: this daemon is not wanted.
    SignalRunExit(record, ticket.run);
    TheConnectionHooks().setConnectionMenuState(index, kMenuStopping);
  } else {
    RefreshTray();
    TheConnectionHooks().setConnectionMenuState(index, kMenuConnecting);
  }
  LogQueueOf(index).shownLines = 0;

  const bool throughService = record.through_service.load();
  ReadResult result = ReadResult::Closed;
  std::string serviceFailure;
  {
    // One thread follows the run: the daemon's output and its channel, or for a daemon the service started,
    // the channel that is its whole conversation.
    ManagementChannel channel(ticket, throughService ? 0 : record.management_port.load());
    PromptSession prompts(index, ticket.run, &channel);
    RunOutput output(ticket, &channel, prompts);
    result = throughService ? FollowServiceRun(ticket, output, prompts, channel, serviceFailure)
                            : ReadDaemonOutput(ticket, output, prompts, channel);
  }
  HWND window = StatusWindowOf(index);
  // After a read error the daemon may still run: it is told to exit before its event is closed.
  CloseRunHandles(record, result == ReadResult::Failed);
  TheConnectionHooks().setConnectionMenuState(index, kMenuStopping);
  TheConnectionHooks().deleteProxyAuthFile(index, ticket.run);
  const bool restarted = FinishRun(ticket, window, serviceFailure);
  if (!restarted && IsCurrentRun(record, ticket.run)) {
    TheConnectionHooks().setConnectionMenuState(index, kMenuDisconnected);
  }
  CarryConnectAfterStop(ticket);
}

}  // namespace

// Without any address it says only who is connected.
void ShowConnectedBalloon(int index) {
  ConnectionRecord& record = RecordOf(index);
  const std::string connected = FormatCatalogueText(1223, {record.config_name}, 200);
  const std::string address = TunnelAddressText(record);
  if (address.empty()) {
    TheConnectionHooks().showBalloon(std::string(), connected);
  } else {
    TheConnectionHooks().showBalloon(connected, FormatCatalogueText(1224, {address}, 256));
  }
}

bool StartOutputMonitorThread(RunTicket ticket) { return StartRunThread(MonitorRun, ticket, true); }

}  // namespace corvix
