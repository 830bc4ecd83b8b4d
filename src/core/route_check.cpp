/*
 * Turns one route table listing into an ordered list of actions and runs nothing itself. The lines
 * are first stripped of blanks, then searched for the host route to the server and for the default
 * routes. With the repair switch on, a wrong table yields commands and a tray state; with it off,
 * only the connecting tray state. The caller must carry the actions out in list order.
 */
#include "route_check.h"

#include <algorithm>

#include "route_lines.h"
#include "text.h"

namespace corvix {

namespace {

constexpr int kTrayConnecting = 1;
constexpr int kTrayConnected = 2;

std::string WithoutBlanks(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c != ' ') result += c;
  }
  return result;
}

// A route is present when a line's destination, mask and gateway are exactly these. The listing line
// starts with the destination and every address field ends in "|", so matching from the start keeps
// 203.0.113.7 from being found in 3.0.113.7's place, or 10.8.0.5 in 10.8.0.50's.
bool HasRoute(const std::vector<std::string>& strippedLines, const std::string& destination, const std::string& mask,
              const std::string& gateway) {
  const std::string pattern = destination + "|" + mask + "|" + gateway + "|";
  return std::any_of(strippedLines.begin(), strippedLines.end(),
                     [&](const std::string& line) { return StartsWith(line, pattern); });
}

bool ServerTextsUsable(const RouteTexts& texts) {
  return IsIpv4Address(texts.VpnServerIp) && IsIpv4Address(texts.DefaultGateway) &&
         IsPlainRouteAddCommand(texts.ServerRouteCommand);
}

bool TunnelTextsUsable(const RouteTexts& texts) {
  return IsIpv4Address(texts.TunnelGateway) && IsPlainRouteAddCommand(texts.DefaultRouteCommand);
}

}  // namespace

RouteAction RunRouteCommand(std::string command) {
  return {RouteAction::Kind::RunCommand, std::move(command), 0};
}

RouteAction SetRouteTrayState(int state) { return {RouteAction::Kind::SetTrayState, std::string(), state}; }

std::vector<RouteAction> DecideRouteCheck(const std::vector<std::string>& listing, const RouteTexts& texts, bool active,
                                          bool activeConnected) {
  std::vector<std::string> lines;
  lines.reserve(listing.size());
  for (const std::string& line : listing) lines.push_back(WithoutBlanks(line));

  std::vector<RouteAction> actions;
  if (ServerTextsUsable(texts) && !HasRoute(lines, texts.VpnServerIp, "255.255.255.255", texts.DefaultGateway)) {
    if (active) {
      actions.push_back(RunRouteCommand(texts.ServerRouteCommand));
      // The server route alone does not prove a connection, so the tray turns to connected only
      // when the watched connection is Connected.
      if (activeConnected) actions.push_back(SetRouteTrayState(kTrayConnected));
    } else {
      actions.push_back(SetRouteTrayState(kTrayConnecting));
    }
  }
  if (TunnelTextsUsable(texts)) {
    const bool tunnelPresent = HasRoute(lines, "0.0.0.0", "0.0.0.0", texts.TunnelGateway);
    // The tunnel part can be usable while DefaultGateway is still empty, so that address is
    // checked here before it goes into a pattern.
    const bool oldPresent =
        IsIpv4Address(texts.DefaultGateway) && HasRoute(lines, "0.0.0.0", "0.0.0.0", texts.DefaultGateway);
    // A tunnel default route beside the old one still counts as wrong, since traffic could take
    // the old gateway.
    if (!tunnelPresent || oldPresent) {
      if (active) {
        // The delete names no gateway, so it has to come first: run after the add, it would match
        // the new tunnel route as well.
        actions.push_back(RunRouteCommand(kDeleteDefaultRouteCommand));
        actions.push_back(RunRouteCommand(texts.DefaultRouteCommand));
        actions.push_back(SetRouteTrayState(kTrayConnected));
      } else {
        actions.push_back(SetRouteTrayState(kTrayConnecting));
      }
    }
  }
  return actions;
}

}  // namespace corvix
