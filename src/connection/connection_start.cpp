#include "connection_start.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "connection_hooks.h"
#include "daemon_launch.h"
#include "daemon_pipes.h"
#include "globals.h"
#include "log_file.h"
#include "loopback_socket.h"
#include "management_lines.h"
#include "messages.h"
#include "run_handles.h"
#include "sign_in.h"
#include "run_threads.h"
#include "sent_message_wait.h"
#include "service_pipe.h"
#include "start_way.h"
#include "status_window.h"
#include "system_error.h"
#include "text.h"
#include "unique_handle.h"

namespace corvix {

using win::UniqueHandle;

namespace {

// Room for a start's failure line: the paths and the whole command line.
constexpr std::size_t kWholeLine = 65536;

bool ConfirmLogOption(int index) {
  if (!ConfigHasOption(index, "log ") && !ConfigHasOption(index, "log-append ")) return true;
  const std::string text = LoadMessageText(1250);
  return MessageBoxA(nullptr, text.c_str(), kProgramTitle, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

bool CreateExitEvent(int index, UniqueHandle& event) {
  ConnectionRecord& record = TheTable().records[index];
  const bool older = TheTable().older_daemon.load() == 1;
  record.exit_event = nullptr;
  record.exit_event_name = CutText(ExitEventName(index, older), 49);
  event.reset(CreateEventA(nullptr, TRUE, FALSE, record.exit_event_name.c_str()));
  if (event) {
    // The name may still be open elsewhere, signalled by an earlier daemon: it must not end this run.
    ResetEvent(event.get());
    return true;
  }
  if (older && GetLastError() == ERROR_ACCESS_DENIED) {
    ShowMessageById(1204);
  } else {
    ShowMessageById(1205, {record.exit_event_name});
  }
  return false;
}

bool PriorityClassFromSetting(DWORD& priorityClass) {
  const auto found = PriorityClassFromName(TheSettings().priority_string);
  if (!found) {
    ShowMessageById(1206, {TheSettings().priority_string});
    return false;
  }
  priorityClass = *found;
  return true;
}

bool CheckAppendFlag() {
  const char flag = FirstChar(TheSettings().append_string);
  if (flag == '0' || flag == '1') return true;
  ShowMessageById(1207, {TheSettings().append_string});
  return false;
}

// The message keeps its text; the connection's log and window also say why the system refused.
void ReportStartFailure(RunTicket ticket, const MessageArgs& args, DWORD error) {
  const std::string line =
      WithSystemReason(FormatCatalogueText(1217, args, kWholeLine), error, win::SystemErrorText(error));
  LogFile log;
  if (log.Open(TheTable().records[ticket.index].log_path, FirstChar(TheSettings().append_string) == '1')) {
    log.WriteLine(line);
  }
  ShowStartFailure(ticket, line);
  ShowMessageById(1217, args);
}

// How this run's daemon is started; nothing after a message.
std::optional<StartWay> ChooseStartWay(int index) {
  const std::optional<DaemonStartSetting> setting = ParseDaemonStartSetting(TheSettings().daemon_start);
  if (!setting) {
    ShowMessageById(1580);
    return std::nullopt;
  }
  const ConnectionRecord& record = TheTable().records[index];
  const bool older = TheTable().older_daemon.load() == 1;
  // The pipe is looked for only when the service may be used.
  const bool serviceAnswers = !older && *setting != DaemonStartSetting::Direct && ServicePipeExists();
  const StartWay way = DecideStartWay(*setting, older, record.sign_in.setsManagement, serviceAnswers);
  if (way == StartWay::ServiceMissing) {
    ShowMessageById(1582);
    return std::nullopt;
  }
  return way;
}

// The service starts the daemon from the run's own thread, which then follows it: nothing here waits for
// the service.
bool LaunchThroughService(int index, RunId run, UniqueHandle& exitEvent) {
  ConnectionRecord& record = TheTable().records[index];
  record.through_service = true;
  record.management_port = 0;
  RunPreConnectScript(index);
  if (EngineShuttingDown()) return false;
  PublishRunHandles(record, {std::move(exitEvent), UniqueHandle(), UniqueHandle(), UniqueHandle()});
  if (!OpenStatusWindow({index, run})) {
    ShowMessageById(1219);
    CloseRunHandles(record, true);
    return false;
  }
  return true;
}

// Everything after the exit event exists; on failure the caller's handles close the event and pipes.
bool LaunchDaemon(int index, RunId run, UniqueHandle& exitEvent) {
  ConnectionRecord& record = TheTable().records[index];
  const std::optional<StartWay> way = ChooseStartWay(index);
  if (!way || !CheckAppendFlag()) return false;
  if (*way == StartWay::Service) return LaunchThroughService(index, run, exitEvent);
  record.through_service = false;
  DWORD priorityClass = 0;
  if (!PriorityClassFromSetting(priorityClass)) return false;
  const std::optional<std::string> proxy = TheConnectionHooks().composeProxyArguments(index, run);
  if (!proxy) return false;
  const bool older = TheTable().older_daemon.load() == 1;
  // A current daemon gets a management channel of the program's own, unless the configuration opens one
  // or the channel could not be opened in the run this one restarts.
  const bool channel = !older && !record.sign_in.setsManagement && !record.management_refused.load();
  const std::uint16_t port = channel ? FreeLoopbackPort() : 0;
  record.management_port = port;
  const std::string management = port != 0 ? ManagementArguments(port) : std::string();
  // The server is told only of the sign-in methods this run can take.
  const SignInReach reach{port != 0, PrintsPushedInfo(record.sign_in)};
  const std::string signIn = older ? std::string() : SignInArguments(record.sign_in.setsAuthRetry, reach);
  std::string commandLine =
      ComposeDaemonCommandLine(older, record.exit_event_name, record.config_file, signIn + management + *proxy);
  DaemonPipes pipes;
  if (!CreateDaemonPipes(pipes, true, PipeMessages{1213}, OutputReads::Overlapped)) return false;
  STARTUPINFOA startup = DaemonStartupInfo(pipes);
  RunPreConnectScript(index);
  // The program may have begun to end while the question or the script kept this start waiting.
  if (EngineShuttingDown()) return false;

  const std::string& exePath = TheSettings().exe_path;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessWithStdHandles(exePath.c_str(), commandLine.data(), priorityClass | CREATE_NO_WINDOW,
                                   record.config_dir.c_str(), startup, process)) {
    ReportStartFailure({index, run}, {exePath, commandLine, record.config_dir}, GetLastError());
    return false;
  }
  UniqueHandle daemonProcess(process.hProcess);
  UniqueHandle daemonThread(process.hThread);
  win::SleepAnsweringSentMessages(250);
  if (!daemonThread.close() || !pipes.outputWrite.close() || !pipes.inputRead.close() || !pipes.errorWrite.close()) {
    // Nothing will read this daemon: tell it to exit rather than leave it running unreachable.
    SetEvent(exitEvent.get());
    ShowMessageById(1218);
    return false;
  }
  PublishRunHandles(record, {std::move(exitEvent), std::move(daemonProcess), std::move(pipes.outputRead),
                             std::move(pipes.inputWrite)});
  if (!OpenStatusWindow({index, run})) {
    ShowMessageById(1219);
    CloseRunHandles(record, true);
    return false;
  }
  return true;
}

// Everything of a start after the record was claimed for `run`.
bool LaunchRun(int index, RunId run) {
  if (!ConfirmLogOption(index)) return false;
  ConnectionRecord& record = TheTable().records[index];
  record.auth_failed = 0;
  record.ip.Set(std::string());
  record.sign_in = ReadSignInOptions(ReadConfigText(index));
  UniqueHandle exitEvent;
  if (!CreateExitEvent(index, exitEvent)) return false;
  return LaunchDaemon(index, run, exitEvent);
}

bool LaunchClaimedRun(int index, const Claim& claim) {
  switch (claim.result) {
    case ClaimResult::Claimed:
      break;
    case ClaimResult::OlderDaemonBusy:
      ShowMessageById(1203);
      return false;
    case ClaimResult::Busy:
    case ClaimResult::Cancelled:
    case ClaimResult::Queued:
      return false;
  }
  if (LaunchRun(index, claim.run)) return true;
  TheConnectionHooks().deleteProxyAuthFile(index, claim.run);  // no daemon will read the credentials
  ReleaseFailedStart(TheTable().records[index], claim.run);
  CloseStartFailure({index, claim.run});
  return false;
}

// Entries past the configurations found are empty or left from an earlier scan.
bool IsConnectionIndex(int index) { return index >= 0 && index < TheTable().count.load(); }

}  // namespace

std::string ConfigPath(int index) {
  const ConnectionRecord& record = TheTable().records[index];
  std::string path = record.config_dir;
  if (path.empty() || path.back() != '\\') path += '\\';
  return CutText(path + record.config_file, 259);
}

std::string ReadConfigText(int index) {
  // A configuration is a few kilobytes; more than this is no configuration the daemon would read either.
  constexpr std::size_t kMaxConfigBytes = 1 << 20;
  std::ifstream file(ConfigPath(index), std::ios::binary | std::ios::ate);
  if (!file) return std::string();
  const std::streamoff size = file.tellg();
  if (size <= 0) return std::string();
  std::string text(static_cast<std::size_t>(std::min<std::streamoff>(size, kMaxConfigBytes)), '\0');
  file.seekg(0);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

bool ConfigHasOption(int index, const char* option) {
  const std::string path = ConfigPath(index);
  std::ifstream file(path);
  if (!file) {
    ShowMessageById(1514, {path});
    return false;
  }
  std::string line;
  while (std::getline(file, line)) {
    if (LineHasOption(line, option)) return true;
  }
  return false;
}

bool StartConnection(int index) {
  if (!IsConnectionIndex(index) || EngineShuttingDown()) return false;
  // A start by the user tries the channel again; only a restart keeps the refusal of the run it follows.
  TheTable().records[index].management_refused = false;
  return LaunchClaimedRun(index, ClaimFreshRun(TheTable(), index));
}

RestartOutcome RestartConnection(int index, RunId endedRun) {
  if (EngineShuttingDown()) {
    ReleaseRun(TheTable().records[index], endedRun);
    return RestartOutcome::Refused;
  }
  const Claim claim = ClaimNextRun(TheTable(), index);
  if (claim.result == ClaimResult::Cancelled) return RestartOutcome::Cancelled;
  return LaunchClaimedRun(index, claim) ? RestartOutcome::Started : RestartOutcome::Refused;
}

bool StartAutoConnections() {
  const int count = TheTable().count.load();
  for (int i = 0; i < count; ++i) {
    if (TheTable().records[i].auto_connect.load() != 0) StartConnection(i);
  }
  return true;
}

}  // namespace corvix
