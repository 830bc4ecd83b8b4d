#include "update_routing.h"

#include <windows.h>

#include <fstream>
#include <sstream>

#include "command_runner.h"
#include "controller.h"
#include "exclude_list.h"
#include "globals.h"
#include "messages.h"
#include "route_lines.h"
#include "route_table.h"
#include "tray_icon.h"

namespace corvix {

namespace {

constexpr UINT kMaskMissingText = 1670;
constexpr UINT kGatewayMissingText = 1671;
constexpr UINT kWarningTitle = 1672;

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

bool IsActiveConnectionConnected() {
  const int index = TheController().FActiveIndex.load();
  if (index < 0 || index >= static_cast<int>(kMaxConnections)) return false;
  return TheTable().records[index].state.load() == ConnectionState::Connected;
}

}  // namespace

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

void TUpdateRouting::CheckRoutes() {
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
    if (!OriginConnected(origin)) return;
    if (action.kind == RouteAction::Kind::RunCommand) {
      RunCommand(action.command);
    } else {
      SetTrayState(action.trayState);
    }
  }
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
  for (const std::string& entry : entries) RunCommand(ExcludeAddCommand(entry, gateway));
}

void TUpdateRouting::DeleteExcludeRoutes() {
  std::vector<std::string> entries;
  {
    Lock lock(textsLock_);
    entries = ExcludeEntries(ExcludeList);
  }
  Lock commands(commandLock_);
  for (const std::string& entry : entries) RunCommand(ExcludeDeleteCommand(entry));
}

}  // namespace corvix
