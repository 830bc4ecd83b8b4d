#pragma once
// The daemon's "route ADD " lines: the host route to the VPN server (through the gateway in front of the
// tunnel) and the default route through the tunnel. Also the checks that keep outside text out of the
// route commands this program runs.
#include <string>
#include <string_view>

#include "run_lifecycle.h"

namespace corvix {

inline constexpr std::string_view kRouteAddText = "route ADD ";

// A dotted IPv4 address: four decimal parts 0 to 255, without leading zeros (which the route program
// could read as octal).
bool IsIpv4Address(std::string_view text);

// The first "route ADD " line of a run.
struct ServerRouteLine {
  std::string command;         // from "route ADD " on, as the daemon wrote it
  std::string VpnServerIp;     // in front of " MASK"; empty without it
  std::string DefaultGateway;  // the word after "255.255.255.255 "; empty without it
  bool maskMissing = false;
  bool gatewayMissing = false;
};
ServerRouteLine ParseServerRouteLine(std::string_view line);

// The second "route ADD " line of a run.
struct DefaultRouteLine {
  std::string command;        // from "route ADD " on, as the daemon wrote it
  std::string TunnelGateway;  // the word after "route ADD 0.0.0.0 MASK 0.0.0.0 "; empty when not a default route
};
DefaultRouteLine ParseDefaultRouteLine(std::string_view line);

// True for "route ADD <address> MASK <address> <address>" with optional "METRIC n" and "IF n" pairs,
// and nothing else: a daemon line may be run again only when it cannot carry other switches (such as
// one that flushes the table).
bool IsPlainRouteAddCommand(std::string_view command);

// Which routing operation a daemon line of a Connecting run goes to: the first two lines containing
// "route ADD " of a run, counted in `routeLinesSeen` (0 when the run starts).
enum class RouteLineUse { None, ServerRoute, DefaultRoute };

// The daemon run whose route lines filled automatic routing's texts.
struct RouteOrigin {
  int index = -1;
  RunId run = 0;
};
RouteLineUse NextRouteLineUse(std::string_view line, int& routeLinesSeen);

}  // namespace corvix
