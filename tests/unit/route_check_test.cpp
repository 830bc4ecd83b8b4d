/*
 * Checks which repairs DecideRouteCheck orders for a given route listing, set of texts and pair of
 * flags. Each case starts from kTexts and ready-made listing rows, spoils one thing or a few, and
 * names the actions expected in return. The first test spoils the listing, the flags or a near
 * match; the second spoils mainly the texts, so that one half of the check, or both, must drop
 * out. No route command is run here: an action is a value that is compared and printed.
 */
#include "route_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvix {

// Googletest finds this by argument-dependent lookup, so it stays in corvix, outside the unnamed
// namespace. Without it a failed comparison would show an action as raw bytes instead of its
// command or tray state.
void PrintTo(const RouteAction& action, std::ostream* out) {
  if (action.kind == RouteAction::Kind::RunCommand) {
    *out << "run \"" << action.command << '"';
  } else {
    *out << "tray " << action.trayState;
  }
}

namespace {

// Filled by position: server address, default gateway, tunnel gateway, then the two commands. The
// addresses repeat those inside the commands and in the rows below, so changing one means changing
// the others.
const RouteTexts kTexts = {"203.0.113.7", "192.168.1.1", "10.8.0.5",
                           "route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1",
                           "route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5"};

const std::string kHostRoute =
    "203.  0.113.  7|255.255.255.255|192.168.  1.  1|00000003| remote|   00000|    NETMGMT|        01";
const std::string kTunnelRoute =
    "  0.  0.  0.  0|  0.  0.  0.  0| 10.  8.  0.  5|00000011| remote|   00000|    NETMGMT|        01";
const std::string kOldDefaultRoute =
    "  0.  0.  0.  0|  0.  0.  0.  0|192.168.  1.  1|00000003| remote|   00000|    NETMGMT|        20";
const std::string kOtherRoute =
    "192.168.  1.  0|255.255.255.  0|  0.  0.  0.  0|00000003|  local|   00000|      LOCAL|        20";

// These copy from kTexts during static initialisation, which follows the order of definition
// within a file, so they must stay below it.
const RouteAction kRunServer = RunRouteCommand(kTexts.ServerRouteCommand);
// Names no gateway, so it fits the old default route and the tunnel's alike. That is why it comes
// before kRunDefault in the expected lists: the other way round it would take away the route just
// added.
const RouteAction kRunDelete = RunRouteCommand("route delete 0.0.0.0 mask 0.0.0.0");
const RouteAction kRunDefault = RunRouteCommand(kTexts.DefaultRouteCommand);
const RouteAction kTrayConnecting = SetRouteTrayState(1);
const RouteAction kTrayConnected = SetRouteTrayState(2);

struct CheckCase {
  const char* name;
  std::vector<std::string> listing;
  RouteTexts texts;
  // When false, no command is expected: each missing route gives a tray action instead, so two
  // missing routes give kTrayConnecting twice.
  bool active;
  // Matters only after the server route is added: when false, no tray action follows kRunServer,
  // while a tunnel repair still ends in kTrayConnected, as the error line case shows.
  bool activeConnected;
  std::vector<RouteAction> actions;
};

// The copy taken by value is what changes, so kTexts stays intact for the next case.
RouteTexts With(RouteTexts texts, std::string RouteTexts::*field, std::string value) {
  texts.*field = std::move(value);
  return texts;
}

TEST(DecideRouteCheck, RepairsOnlyWhatIsWrong) {
  const CheckCase cases[] = {
      {"all in place", {kOtherRoute, kHostRoute, kTunnelRoute}, kTexts, true, true, {}},
      {"host route missing", {kTunnelRoute}, kTexts, true, true, {kRunServer, kTrayConnected}},
      {"host route missing, watched connection not Connected", {kTunnelRoute}, kTexts, true, false, {kRunServer}},
      {"tunnel route missing", {kHostRoute}, kTexts, true, true, {kRunDelete, kRunDefault, kTrayConnected}},
      {"old default route back",
       {kHostRoute, kTunnelRoute, kOldDefaultRoute},
       kTexts,
       true,
       true,
       {kRunDelete, kRunDefault, kTrayConnected}},
      {"nothing in place",
       {kOtherRoute},
       kTexts,
       true,
       true,
       {kRunServer, kTrayConnected, kRunDelete, kRunDefault, kTrayConnected}},
      {"empty listing", {}, kTexts, true, true, {kRunServer, kTrayConnected, kRunDelete, kRunDefault, kTrayConnected}},
      {"error line", {"The parameter is incorrect"}, kTexts, true, false, {kRunServer, kRunDelete, kRunDefault,
                                                                          kTrayConnected}},
      {"switch off, tunnel route missing", {kHostRoute}, kTexts, false, true, {kTrayConnecting}},
      {"switch off, nothing in place", {}, kTexts, false, true, {kTrayConnecting, kTrayConnecting}},
      {"switch off, all in place", {kHostRoute, kTunnelRoute}, kTexts, false, true, {}},
      // A route that only resembles the one looked for does not count.
      {"longer gateway",
       {kHostRoute, "  0.  0.  0.  0|  0.  0.  0.  0| 10.  8.  0. 50|00000011| remote|   00000|    NETMGMT|        01"},
       kTexts,
       true,
       true,
       {kRunDelete, kRunDefault, kTrayConnected}},
      {"destination ending like the server",
       {kTunnelRoute, kHostRoute},
       With(kTexts, &RouteTexts::VpnServerIp, "3.0.113.7"),
       true,
       true,
       {RunRouteCommand(kTexts.ServerRouteCommand), kTrayConnected}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing whole vectors checks order and repeats too, not just which actions occur.
    EXPECT_EQ(DecideRouteCheck(c.listing, c.texts, c.active, c.activeConnected), c.actions);
  }
}

// The listing is mostly empty, so both routes count as missing and the actions left over show
// which half was skipped. An unusable address or command silences its own half and leaves the
// other working.
TEST(DecideRouteCheck, NoCommandFromUnusableTexts) {
  const std::vector<RouteAction> tunnelOnly = {kRunDelete, kRunDefault, kTrayConnected};
  const std::vector<RouteAction> serverOnly = {kRunServer, kTrayConnected};
  const CheckCase cases[] = {
      {"no texts", {}, RouteTexts{}, true, true, {}},
      {"no server address", {}, With(kTexts, &RouteTexts::VpnServerIp, ""), true, true, tunnelOnly},
      {"server not IPv4", {}, With(kTexts, &RouteTexts::VpnServerIp, "vpn.example"), true, true, tunnelOnly},
      {"no server command", {}, With(kTexts, &RouteTexts::ServerRouteCommand, ""), true, true, tunnelOnly},
      {"server command with a switch",
       {},
       With(kTexts, &RouteTexts::ServerRouteCommand, "route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1 -f"),
       true,
       true,
       tunnelOnly},
      {"no tunnel gateway", {}, With(kTexts, &RouteTexts::TunnelGateway, ""), true, true, serverOnly},
      {"tunnel gateway not IPv4", {}, With(kTexts, &RouteTexts::TunnelGateway, "10.8.0.5x"), true, true, serverOnly},
      {"no default route command", {}, With(kTexts, &RouteTexts::DefaultRouteCommand, ""), true, true, serverOnly},
      // Without a default gateway neither the server route nor the old default route can be told; the tunnel
      // route still can.
      {"no default gateway", {kTunnelRoute}, With(kTexts, &RouteTexts::DefaultGateway, ""), true, true, {}},
      {"no default gateway, tunnel missing", {}, With(kTexts, &RouteTexts::DefaultGateway, ""), true, true, tunnelOnly},
      {"no texts, switch off", {}, RouteTexts{}, false, true, {}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecideRouteCheck(c.listing, c.texts, c.active, c.activeConnected), c.actions);
  }
}

}  // namespace
}  // namespace corvix
