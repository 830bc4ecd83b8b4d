#pragma once
// The once-a-second route check: from a listing of the route table, the texts learnt from the daemon's
// route lines and the repair switch, what to run and how to colour the tray.
#include <string>
#include <vector>

namespace corvix {

struct RouteTexts {
  std::string VpnServerIp;
  std::string DefaultGateway;
  std::string TunnelGateway;
  std::string ServerRouteCommand;
  std::string DefaultRouteCommand;
};

inline constexpr const char* kDeleteDefaultRouteCommand = "route delete 0.0.0.0 mask 0.0.0.0";

struct RouteAction {
  enum class Kind { RunCommand, SetTrayState };
  Kind kind;
  std::string command;  // RunCommand
  int trayState = 0;    // SetTrayState

  bool operator==(const RouteAction&) const = default;
};

RouteAction RunRouteCommand(std::string command);
RouteAction SetRouteTrayState(int state);

// `listing` holds route table lines as ListRouteTable writes them; `active` is the repair switch;
// `activeConnected` tells whether the connection the controller watches is Connected.
// A part of the check whose texts are not usable (an address that is not IPv4, a command that is not a
// plain route addition) is left out: no route command is ever made from them.
std::vector<RouteAction> DecideRouteCheck(const std::vector<std::string>& listing, const RouteTexts& texts, bool active,
                                          bool activeConnected);

}  // namespace corvix
