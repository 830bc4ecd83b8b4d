/*
 * Checks how "route ADD " lines in the daemon's output are chosen, taken apart and judged fit to
 * run. NextRouteLineUse picks a run's first two such lines by their position, one for the server
 * route and one for the default route, and each kind has a parser that extracts the command and
 * its addresses. The parsers report what they find even when it is incomplete; IsIpv4Address and
 * IsPlainRouteAddCommand are the strict checks on addresses and commands. The tests share no
 * state, and only the line counter carries over from one call to the next.
 */
#include "route_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace corvix {
namespace {

struct ServerCase {
  std::string line;
  // Runs from "route ADD " to the end of the line, so a timestamp in front is dropped while
  // METRIC, IF or a trailing blank stays.
  std::string command;
  std::string VpnServerIp;
  std::string DefaultGateway;
  bool maskMissing;
  bool gatewayMissing;
};

TEST(ParseServerRouteLine, TakesCommandServerAndGateway) {
  const ServerCase cases[] = {
      {"Tue Dec 15 10:00:02 2026 route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1",
       "route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1", "203.0.113.7", "192.168.1.1", false, false},
      {"route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1",
       "route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1", "203.0.113.7", "192.168.1.1", false, false},
      // More text after the gateway: the gateway is its own word, not glued to what follows.
      {"x route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1 1",
       "route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1 1", "203.0.113.7", "192.168.1.1", false, false},
      {"route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1 METRIC 5 IF 3",
       "route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1 METRIC 5 IF 3", "203.0.113.7", "192.168.1.1", false,
       false},
      // No " MASK": no server address; the gateway is still found.
      {"route ADD 203.0.113.7 255.255.255.255 192.168.1.1", "route ADD 203.0.113.7 255.255.255.255 192.168.1.1", "",
       "192.168.1.1", true, false},
      // No host mask: no gateway at all rather than a guess.
      {"route ADD 203.0.113.0 MASK 255.255.255.0 192.168.1.1", "route ADD 203.0.113.0 MASK 255.255.255.0 192.168.1.1",
       "203.0.113.0", "", false, true},
      {"route ADD ", "route ADD ", "", "", true, true},
      // "route ADD " taken from its first occurrence, case-sensitively.
      {"ROUTE ADD 1.1.1.1 route ADD 198.51.100.2 MASK 255.255.255.255 10.0.0.1",
       "route ADD 198.51.100.2 MASK 255.255.255.255 10.0.0.1", "198.51.100.2", "10.0.0.1", false, false},
  };
  for (const ServerCase& c : cases) {
    SCOPED_TRACE(c.line);
    const ServerRouteLine parsed = ParseServerRouteLine(c.line);
    // EXPECT rather than ASSERT, so one bad line reports each field that is wrong, not just the
    // first.
    EXPECT_EQ(parsed.command, c.command);
    EXPECT_EQ(parsed.VpnServerIp, c.VpnServerIp);
    EXPECT_EQ(parsed.DefaultGateway, c.DefaultGateway);
    EXPECT_EQ(parsed.maskMissing, c.maskMissing);
    EXPECT_EQ(parsed.gatewayMissing, c.gatewayMissing);
  }
}

TEST(ParseDefaultRouteLine, TakesTheTunnelGateway) {
  const struct {
    std::string line;
    std::string command;
    std::string TunnelGateway;
  } cases[] = {
      {"Tue Dec 15 10:00:02 2026 route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5", "route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5",
       "10.8.0.5"},
      {"route ADD 0.0.0.0 mask 0.0.0.0 10.8.0.5 METRIC 1", "route ADD 0.0.0.0 mask 0.0.0.0 10.8.0.5 METRIC 1",
       "10.8.0.5"},
      {"route ADD 0.0.0.0 MASK 0.0.0.0   10.8.0.5", "route ADD 0.0.0.0 MASK 0.0.0.0   10.8.0.5", "10.8.0.5"},
      // Not a default route: no tunnel gateway.
      {"route ADD 10.0.0.0 MASK 255.0.0.0 10.8.0.5", "route ADD 10.0.0.0 MASK 255.0.0.0 10.8.0.5", ""},
      {"route ADD 0.0.0.0 MASK 0.0.0.0 ", "route ADD 0.0.0.0 MASK 0.0.0.0 ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const DefaultRouteLine parsed = ParseDefaultRouteLine(c.line);
    EXPECT_EQ(parsed.command, c.command);
    EXPECT_EQ(parsed.TunnelGateway, c.TunnelGateway);
  }
}

TEST(IsIpv4Address, AcceptsOnlyDottedQuads) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"0.0.0.0", true},        {"192.168.1.1", true},   {"255.255.255.255", true}, {"10.8.0.5", true},
      {"", false},              {"192.168.1", false},    {"192.168.1.1.1", false},  {"256.1.1.1", false},
      {"192.168.01.1", false},  {"1.2.3.", false},       {".1.2.3", false},         {"1..2.3", false},
      {" 1.2.3.4", false},      {"1.2.3.4 ", false},     {"-1.2.3.4", false},       {"1.2.3.4/32", false},
      {"example.com", false},   {"1.2.3.4&del", false},  {"1234.1.1.1", false},     {"::1", false},
  };
  for (const auto& c : cases) {
    // The quotes in the message make a leading or trailing blank visible.
    EXPECT_EQ(IsIpv4Address(c.text), c.valid) << '"' << c.text << '"';
  }
}

// The accepted shape is route ADD, address, MASK, address, address, then option and number pairs
// with METRIC or IF. An option without its number, an unknown word, a switch such as -f, or a
// stray quote or tab refuses the whole command.
TEST(IsPlainRouteAddCommand, AcceptsOnlyAddressesAndKnownOptions) {
  const struct {
    const char* command;
    bool plain;
  } cases[] = {
      {"route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1", true},
      {"route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5", true},
      {"route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5 METRIC 1", true},
      {"route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5 METRIC 1 IF 12", true},
      {"route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5 -f", false},
      {"route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5 METRIC", false},
      {"route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5 METRIC x", false},
      {"route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5 PERSIST 1", false},
      {"route ADD 0.0.0.0 MASK 0.0.0.0", false},
      {"route DELETE 0.0.0.0 MASK 0.0.0.0 10.8.0.5", false},
      {"route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5\"", false},
      {"route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5\t", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlainRouteAddCommand(c.command), c.plain) << c.command;
  }
}

TEST(NextRouteLineUse, FirstTwoRouteLinesOfARunOnly) {
  const struct {
    const char* line;
    RouteLineUse use;
  } lines[] = {
      {"Tue Dec 15 10:00:01 2026 OpenVPN 2.1.4 starting", RouteLineUse::None},
      {"Tue Dec 15 10:00:02 2026 route add 1.2.3.4", RouteLineUse::None},
      {"Tue Dec 15 10:00:02 2026 route ADD", RouteLineUse::None},
      {"Tue Dec 15 10:00:02 2026 route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1", RouteLineUse::ServerRoute},
      {"Tue Dec 15 10:00:02 2026 TAP-WIN32 device opened", RouteLineUse::None},
      {"Tue Dec 15 10:00:02 2026 route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5", RouteLineUse::DefaultRoute},
      {"Tue Dec 15 10:00:02 2026 route ADD 10.0.0.0 MASK 255.0.0.0 10.8.0.5", RouteLineUse::None},
      {"Tue Dec 15 10:00:02 2026 route ADD 10.0.0.0 MASK 255.0.0.0 10.8.0.5", RouteLineUse::None},
  };
  int seen = 0;
  for (const auto& l : lines) EXPECT_EQ(NextRouteLineUse(l.line, seen), l.use) << l.line;
  // A new run starts counting again.
  int nextRun = 0;
  // The text is that of a default route, yet the answer is ServerRoute: position in the run
  // decides, not content.
  EXPECT_EQ(NextRouteLineUse("route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5", nextRun), RouteLineUse::ServerRoute);
}

}  // namespace
}  // namespace corvix
