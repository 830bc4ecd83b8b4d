#include "update_routing.h"

#include <windows.h>

#include <fstream>
#include <sstream>

#include "command_runner.h"
#include "exclude_list.h"
#include "globals.h"
#include "messages.h"
#include "rights_refusal.h"
#include "route_lines.h"
#include "route_listing.h"
#include "route_table.h"
#include "sent_message_wait.h"

namespace corvix {

namespace {

constexpr UINT kMaskMissingText = 1670;
constexpr UINT kGatewayMissingText = 1671;
constexpr UINT kWarningTitle = 1672;
constexpr UINT kCommandEndedText = 1673;
constexpr UINT kCommandRefusedText = 1674;
constexpr SIZE_T kWorkerStack = 64 * 1024;
// ERROR_ELEVATION_REQUIRED, which not every SDK's headers name.
constexpr DWORD kElevationRequired = 740;
// A check ends within one command's time-out once it is told to stop; this is
// the most the exit waits.
constexpr DWORD kWorkerEndWaitMs = kCommandTimeoutMs + 5000;

using Lock = std::lock_guard<std::mutex>;

void ShowRoutingWarning(UINT textId) {
  const std::string title = LoadMessageText(kWarningTitle);
  ShowMessageById(textId, NoMessageArgs(), title.c_str());
}

std::string ExcludeFilePath() {
  ConnectionTable& table = TheTable();
  if (table.count.load() <= 0 || table.records[0].config_dir.empty()) return {};
  return table.records[0].config_dir + "\\exclude.txt";
}

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadTextFile(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad()) return false;
  text = contents.str();
  return true;
}

// The system's own words for a refusal, as the route program prints them in the user's language.
std::string SystemText(DWORD code) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      text, sizeof text - 1, nullptr);
  return RouteTableErrorLine(std::string(text, length < sizeof text ? length : 0));
}

const std::vector<std::string>& RefusalTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> list;
    for (const DWORD code : {static_cast<DWORD>(ERROR_ACCESS_DENIED), kElevationRequired}) {
      const std::string text = SystemText(code);
      list.push_back(text);
      // A console program may write in the OEM code page.
      std::string oem(text.size(), '\0');
      if (!text.empty() && CharToOemBuffA(text.c_str(), oem.data(), static_cast<DWORD>(text.size())) && oem != text) {
        list.push_back(oem);
      }
    }
    return list;
  }();
  return texts;
}

RoutingHooks& Hooks() {
  static RoutingHooks hooks;
  return hooks;
}

bool IsActiveConnectionConnected() {
  const int index = Hooks().watchedIndex();
  if (index < 0 || index >= static_cast<int>(kMaxConnections)) return false;
  return TheTable().records[index].state.load() == ConnectionState::Connected;
}

}  // namespace

void SetRoutingHooks(const RoutingHooks& hooks) { Hooks() = hooks; }

const RoutingHooks& TheRoutingHooks() { return Hooks(); }

TUpdateRouting& TheRouting() {
  static TUpdateRouting routing;
  return routing;
}

void TUpdateRouting::ParseVpnServerIpAndDefaultGateway(const std::string& line, RouteOrigin origin) {
  const ServerRouteLine parsed = ParseServerRouteLine(line);
  {
    Lock lock(textsLock_);
    texts_ = RouteTexts{parsed.VpnServerIp, parsed.DefaultGateway, {}, parsed.command, {}};
    origin_ = origin;
  }
  if (parsed.maskMissing) ShowRoutingWarning(kMaskMissingText);
  if (parsed.gatewayMissing) ShowRoutingWarning(kGatewayMissingText);
}

void TUpdateRouting::ParseTunnelGateway(const std::string& line, RouteOrigin origin) {
  const DefaultRouteLine parsed = ParseDefaultRouteLine(line);
  Lock lock(textsLock_);
  // Another run's first line came meanwhile: this line does not belong with those texts.
  if (origin_.index != origin.index || origin_.run != origin.run) return;
  texts_.TunnelGateway = parsed.TunnelGateway;
  texts_.DefaultRouteCommand = parsed.command;
}

bool TUpdateRouting::OriginConnected(RouteOrigin origin) const {
  if (origin.index < 0 || origin.index >= TheTable().count.load()) return false;
  ConnectionRecord& record = TheTable().records[origin.index];
  Lock lock(record.runLock);
  return record.run == origin.run && record.state.load() == ConnectionState::Connected;
}

TUpdateRouting::TUpdateRouting()
    : wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)), stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

void TUpdateRouting::CheckRoutes() {
  if (stopped_.load()) return;
  if (!worker_) {
    if (!wake_ || !stop_) return;
    worker_.reset(CreateThread(nullptr, kWorkerStack, CheckThread, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!worker_) return;
  }
  if (checkRunning_.exchange(true)) return;
  SetEvent(wake_.get());
}

void TUpdateRouting::StopChecks() {
  stopped_.store(true);
  // Also ends an exclude route being added by a connect step.
  if (stop_) SetEvent(stop_.get());
  if (!worker_) return;
  // The main thread: the monitors' messages to their windows go on meanwhile.
  win::WaitAnsweringSentMessages(worker_.get(), kWorkerEndWaitMs);
}

DWORD WINAPI TUpdateRouting::CheckThread(LPVOID parameter) {
  static_cast<TUpdateRouting*>(parameter)->RunChecks();
  return 0;
}

void TUpdateRouting::RunChecks() {
  const HANDLE events[] = {stop_.get(), wake_.get()};
  while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    RunCheck();
    checkRunning_.store(false);
  }
}

void TUpdateRouting::RunCheck() {
  RouteTexts texts;
  RouteOrigin origin;
  {
    Lock lock(textsLock_);
    texts = texts_;
    origin = origin_;
  }
  // Reconnecting, stopping, or ended by itself: the daemon's routes are not ours to repair.
  if (!OriginConnected(origin)) return;
  ListRouteTable(RouteLines);
  const std::vector<RouteAction> actions =
      DecideRouteCheck(RouteLines, texts, Active.load(), IsActiveConnectionConnected());
  if (!actions.empty()) RunActions(actions, origin);
}

void TUpdateRouting::RunActions(const std::vector<RouteAction>& actions, RouteOrigin origin) {
  Lock commands(commandLock_);
  for (const RouteAction& action : actions) {
    if (!OriginConnected(origin) || stopped_.load()) return;
    if (action.kind == RouteAction::Kind::RunCommand) {
      // Auto Routing switched off while the round runs: nothing more is
      // repaired.
      if (!Active.load() || RightsLacking()) return;
      // The commands of a round belong together: after one that had to be
      // ended, the rest waits for the next check.
      if (!RunRouteCommand(action.command, stop_.get())) return;
    } else {
      // The main thread sets the tray, from the table and this verdict (the hook hands it over).
      Hooks().setTrayState(action.trayState);
    }
  }
}

bool TUpdateRouting::RunRouteCommand(const std::string& command, HANDLE cancel) {
  LineList output;
  LineList errors;
  const CommandOutcome outcome = RunCommand(command, &output, &errors, kCommandTimeoutMs, cancel);
  if (outcome == CommandOutcome::TimedOut) ReportEndedCommand(command);
  if (outcome == CommandOutcome::Ended &&
      (OutputSaysRefused(output, RefusalTexts()) || OutputSaysRefused(errors, RefusalTexts()))) {
    ReportRefusedCommand();
    return false;
  }
  return outcome != CommandOutcome::TimedOut && outcome != CommandOutcome::Cancelled;
}

bool TUpdateRouting::RightsLacking() const { return TheRightsNotices().Seen(RightsKind::Routes); }

void TUpdateRouting::ReportRefusedCommand() {
  if (!TheRightsNotices().First(RightsKind::Routes)) return;
  const HWND mainWindow = static_cast<HWND>(TheSettings().hWnd);
  if (mainWindow) PostMessageA(mainWindow, kRouteWarningMessage, kRouteCommandRefused, 0);
}

void TUpdateRouting::ShowRefusedCommandWarning() {
  ShowMessageById(kCommandRefusedText, NoMessageArgs(), LoadMessageText(kWarningTitle).c_str());
}

void TUpdateRouting::ReportEndedCommand(const std::string& command) {
  bool first = false;
  {
    Lock lock(warningLock_);
    first = endedCommands_.empty();
    endedCommands_.push_back(command);
  }
  const HWND mainWindow = static_cast<HWND>(TheSettings().hWnd);
  if (first && mainWindow) PostMessageA(mainWindow, kRouteWarningMessage, kRouteCommandEnded, 0);
}

void TUpdateRouting::ShowEndedCommandWarning() {
  std::string command;
  {
    Lock lock(warningLock_);
    if (endedCommands_.empty()) return;
    command = endedCommands_.front();
  }
  ShowMessageById(kCommandEndedText, {command}, LoadMessageText(kWarningTitle).c_str());
  // Commands ended while the box was shown are told by this one box.
  Lock lock(warningLock_);
  endedCommands_.clear();
}

void TUpdateRouting::AddExcludeRoutes() {
  const std::string path = ExcludeFilePath();
  if (path.empty() || !FileExists(path)) return;
  std::string text;
  if (!ReadTextFile(path, text)) return;
  std::vector<std::string> entries;
  std::string gateway;
  {
    Lock lock(textsLock_);
    ExcludeList = SplitTextLines(text);
    entries = ExcludeEntries(ExcludeList);
    gateway = texts_.DefaultGateway;
  }
  if (!IsIpv4Address(gateway)) return;
  Lock commands(commandLock_);
  for (const std::string& entry : entries) {
    // Once the program ends nothing more is added: the exit's disconnect step waits for this lock.
    if (stopped_.load() || RightsLacking()) return;
    RunRouteCommand(ExcludeAddCommand(entry, gateway), stop_.get());
  }
}

void TUpdateRouting::DeleteExcludeRoutes() {
  std::vector<std::string> entries;
  {
    Lock lock(textsLock_);
    entries = ExcludeEntries(ExcludeList);
  }
  Lock commands(commandLock_);
  for (const std::string& entry : entries) RunRouteCommand(ExcludeDeleteCommand(entry));
}

}  // namespace corvix
