/*
 * Checks the texts used to start the daemon, and two small lookups beside them. The exit event
 * name is built from the connection's index and then goes into the command line, unless the daemon
 * is an older one. Each function is called directly with fixed input and keeps nothing between
 * calls.
 */
#include "daemon_launch.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

TEST(ExitEventName, NamesOneEventPerConnectionUnlessTheDaemonIsOlder) {
  EXPECT_EQ(ExitEventName(0, false), "quentagui_exit_event_0");
  EXPECT_EQ(ExitEventName(49, false), "quentagui_exit_event_49");
  EXPECT_EQ(ExitEventName(7, true), "openvpn_exit");
}

struct CommandLineCase {
  bool olderDaemon;
  const char* proxyArguments;
  const char* expected;
};

// For an older daemon the event name is passed but left out, together with the --service option.
// The space after the quoted file name stays even when no proxy options follow.
TEST(ComposeDaemonCommandLine, QuotesTheFileAndAppendsProxyOptions) {
  const CommandLineCase cases[] = {
      {false, "", "openvpn --service quentagui_exit_event_0 0 --config \"office.ovpn\" "},
      {false, "--socks-proxy 10.0.0.1 1080",
       "openvpn --service quentagui_exit_event_0 0 --config \"office.ovpn\" --socks-proxy 10.0.0.1 1080"},
      {true, "", "openvpn --config \"office.ovpn\" "},
      {true, "--http-proxy proxy 8080", "openvpn --config \"office.ovpn\" --http-proxy proxy 8080"},
  };
  for (const CommandLineCase& c : cases) {
    EXPECT_EQ(ComposeDaemonCommandLine(c.olderDaemon, "quentagui_exit_event_0", "office.ovpn", c.proxyArguments),
              c.expected);
  }
}

// The file name and the proxy options alone make 565 characters, and the line must come out uncut.
TEST(ComposeDaemonCommandLine, KeepsALongNameAndProxyOptionsWhole) {
  const std::string configFile(240, 'c');
  const std::string proxy = "--http-proxy " + std::string(99, 'p') + " 3128 C:\\" + std::string(200, 't') + ".txt";
  EXPECT_EQ(ComposeDaemonCommandLine(false, "quentagui_exit_event_3", configFile, proxy),
            "openvpn --service quentagui_exit_event_3 0 --config \"" + configFile + "\" " + proxy);
}

// Case and a trailing space count, and an unknown name gives no value instead of a default. The
// numbers are the Windows process creation flags.
TEST(PriorityClassFromName, KnowsThreeExactNames) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"IDLE_PRIORITY_CLASS", 0x40},
      {"NORMAL_PRIORITY_CLASS", 0x20},
      {"HIGH_PRIORITY_CLASS", 0x80},
      {"normal_priority_class", {}},
      {"REALTIME_PRIORITY_CLASS", {}},
      {"NORMAL_PRIORITY_CLASS ", {}},
      {"", {}},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(PriorityClassFromName(name), expected) << name;
}

// Only four characters count, so "log-append " is compared as "log-" and also accepts
// "log-anything". The space in "log " is the fourth character, which keeps "logx" out. A line
// shorter than four does not match.
TEST(LineHasOption, ComparesTheFirstFourCharacters) {
  struct Case {
    const char* line;
    const char* option;
    bool expected;
  };
  const Case cases[] = {
      {"log C:\\x.log", "log ", true},
      {"log-append C:\\x.log", "log ", false},
      {"log-append C:\\x.log", "log-append ", true},
      {"log-anything", "log-append ", true},
      {"logx", "log ", false},
      {"logx", "log-append ", false},
      {"LOG x", "log ", false},
      {"# log x", "log ", false},
      {"lo", "log ", false},
      {"", "log ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LineHasOption(c.line, c.option), c.expected) << c.line << " / " << c.option;
}

}  // namespace
}  // namespace corvix
