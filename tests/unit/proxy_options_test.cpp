/*
 * Checks how ComposeProxyOptions turns proxy settings into the text of an --http-proxy or
 * --socks-proxy option. The source decides first: manual settings are used as stored, the system
 * source calls a function passed in by the test, and the other sources give no option. A refused
 * address or port leaves the text empty and is handed back to the caller. Answer supplies a fixed
 * system proxy, while NeverAsked fails the test if it is called. The character checks and
 * ProxyCommandArguments, which reads an option text back, are tested directly at the end.
 */
#include "proxy_options.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

constexpr const char* kAuthFile = "C:\\TEMP\\openvpn_authfile.txt";

// The HTTP and SOCKS fields hold different values, so a result shows which pair was used.
ProxySettings Manual(int type, int auth) {
  ProxySettings settings;
  settings.proxy_source = kProxyManual;
  settings.proxy_type = type;
  settings.proxy_http_auth = auth;
  settings.proxy_http_address = "10.0.0.5";
  settings.proxy_http_port = "3128";
  settings.proxy_socks_address = "192.168.1.1";
  settings.proxy_socks_port = "1080";
  settings.proxy_auth_file = kAuthFile;
  return settings;
}

ProxySettings System(int auth) {
  ProxySettings settings = Manual(kProxySocks, auth);  // the type plays no part with the system source
  settings.proxy_source = kProxyInternetExplorer;
  return settings;
}

// The lambda holds its own copy of the answer, since the parameter is gone by the time
// ComposeProxyOptions calls it.
std::function<SystemProxyAnswer()> Answer(SystemProxyAnswer answer) {
  return [answer] { return answer; };
}

std::function<SystemProxyAnswer()> NeverAsked() {
  return [] {
    // ADD_FAILURE marks the test as failed but does not end it, so the lambda still has to return
    // an answer.
    ADD_FAILURE() << "the system proxy was asked for";
    return SystemProxyAnswer{};
  };
}

struct TableCase {
  // Becomes part of the GoogleTest name, so it must be unique in the table and free of blanks and
  // punctuation.
  const char* name;
  ProxySettings settings;
  SystemProxyAnswer answer;
  const char* options;
  bool prompt;
};

class ComposeTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(ComposeTableTest, GivesTheRowsOptions) {
  const TableCase& row = GetParam();
  // Rows from other sources get NeverAsked, so they fail if the system proxy is queried; their
  // answer field is ignored.
  const bool system = row.settings.proxy_source == kProxyInternetExplorer;
  const ProxyComposition result = ComposeProxyOptions(row.settings, system ? Answer(row.answer) : NeverAsked());
  EXPECT_EQ(result.options, row.options);
  EXPECT_EQ(result.promptFirst, row.prompt);
  EXPECT_EQ(result.systemProxyFailure, SystemProxyFailure::None);
  EXPECT_FALSE(result.refused);
}

ProxySettings WithSource(int source) {
  // The HTTP settings are complete and the auth flag is on, so empty options can only follow from
  // the source.
  ProxySettings settings = Manual(kProxyHttp, 1);
  settings.proxy_source = source;
  return settings;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ComposeTableTest,
    ::testing::Values(
        TableCase{"ConfigFile", WithSource(kProxyConfigFile), {}, "", false},
        TableCase{"NoneChosen", WithSource(kProxyNone), {}, "", false},
        TableCase{"ManualHttp", Manual(kProxyHttp, 0), {}, "--http-proxy 10.0.0.5 3128", false},
        TableCase{"ManualHttpPrompt",
                  Manual(kProxyHttp, 1),
                  {},
                  "--http-proxy 10.0.0.5 3128 C:\\TEMP\\openvpn_authfile.txt",
                  true},
        TableCase{"ManualSocks", Manual(kProxySocks, 0), {}, "--socks-proxy 192.168.1.1 1080", false},
        TableCase{"ManualSocksNeverPrompts", Manual(kProxySocks, 1), {}, "--socks-proxy 192.168.1.1 1080", false},
        TableCase{"SystemDirect", System(1), {SystemProxyFailure::None, ""}, "", false},
        TableCase{"SystemOneCharacter", System(0), {SystemProxyFailure::None, "x"}, "", false},
        TableCase{"SystemHostPort",
                  System(0),
                  {SystemProxyFailure::None, "10.1.1.1:8080"},
                  "--http-proxy 10.1.1.1 8080",
                  false},
        TableCase{"SystemHostPortPrompt",
                  System(1),
                  {SystemProxyFailure::None, "10.1.1.1:8080"},
                  "--http-proxy 10.1.1.1 8080 C:\\TEMP\\openvpn_authfile.txt",
                  true},
        TableCase{"SystemHost", System(0), {SystemProxyFailure::None, "10.1.1.1"}, "--http-proxy 10.1.1.1 80", false},
        TableCase{"SystemHostPrompt",
                  System(1),
                  {SystemProxyFailure::None, "proxy.example"},
                  "--http-proxy proxy.example 80 C:\\TEMP\\openvpn_authfile.txt",
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComposeProxyOptions, ReportsASystemProxyFailureWithoutOptions) {
  for (const auto failure :
       {SystemProxyFailure::QueryFailed, SystemProxyFailure::NoMemoryForInfo, SystemProxyFailure::NoMemoryForList,
        SystemProxyFailure::NoMemoryForEntry, SystemProxyFailure::UnknownType}) {
    // The answer carries a usable proxy along with the failure, so the empty options show that the
    // failure wins over the text.
    const ProxyComposition result = ComposeProxyOptions(System(1), Answer({failure, "10.1.1.1:8080"}));
    EXPECT_EQ(result.systemProxyFailure, failure);
    EXPECT_EQ(result.options, "");
    EXPECT_FALSE(result.promptFirst);
  }
}

// A cut option would name another host or a file that is not there.
TEST(ComposeProxyOptions, KeepsALongHostAndCredentialsPathWhole) {
  ProxySettings settings = Manual(kProxyHttp, 1);
  settings.proxy_http_address = std::string(99, 'a');
  settings.proxy_auth_file = "C:\\Users\\alexandra.whitfield\\AppData\\Local\\Temp\\openvpn_authfile_4242_49_1000.txt";
  EXPECT_EQ(ComposeProxyOptions(settings, NeverAsked()).options,
            "--http-proxy " + settings.proxy_http_address + " 3128 " + settings.proxy_auth_file);
  // The auth flag is still on from the HTTP half, yet the SOCKS option gets no credentials path.
  settings.proxy_type = kProxySocks;
  settings.proxy_socks_address = std::string(99, 's');
  EXPECT_EQ(ComposeProxyOptions(settings, NeverAsked()).options, "--socks-proxy " + std::string(99, 's') + " 1080");
}

TEST(ComposeProxyOptions, QuotesAnAuthFileWhosePathHoldsABlank) {
  ProxySettings settings = Manual(kProxyHttp, 1);
  // Without quotes the blank would split the path, and Lee\Temp\openvpn_authfile.txt would be read
  // as a separate argument.
  settings.proxy_auth_file = "C:\\Users\\Ann Lee\\Temp\\openvpn_authfile.txt";
  EXPECT_EQ(ComposeProxyOptions(settings, NeverAsked()).options,
            "--http-proxy 10.0.0.5 3128 \"C:\\Users\\Ann Lee\\Temp\\openvpn_authfile.txt\"");
}

// An address or port that would add daemon options of its own is never passed, from any source.
struct HostileCase {
  const char* address;
  const char* port;
};

class HostileProxyTest : public ::testing::TestWithParam<HostileCase> {};

// A refusal must leave nothing to pass on, neither options nor a prompt. The refused address and
// port come back unchanged, so the caller can name them.
void ExpectRefused(const ProxyComposition& result, const std::string& address, const std::string& port) {
  EXPECT_TRUE(result.refused);
  EXPECT_EQ(result.options, "");
  EXPECT_FALSE(result.promptFirst);
  EXPECT_EQ(result.refusedAddress, address);
  EXPECT_EQ(result.refusedPort, port);
}

TEST_P(HostileProxyTest, IsRefusedFromStoredHttpSettings) {
  ProxySettings settings = Manual(kProxyHttp, 1);
  settings.proxy_http_address = GetParam().address;
  settings.proxy_http_port = GetParam().port;
  ExpectRefused(ComposeProxyOptions(settings, NeverAsked()), GetParam().address, GetParam().port);
}

TEST_P(HostileProxyTest, IsRefusedFromStoredSocksSettings) {
  ProxySettings settings = Manual(kProxySocks, 0);
  settings.proxy_socks_address = GetParam().address;
  settings.proxy_socks_port = GetParam().port;
  ExpectRefused(ComposeProxyOptions(settings, NeverAsked()), GetParam().address, GetParam().port);
}

TEST_P(HostileProxyTest, IsRefusedFromTheSystemProxy) {
  const std::string proxy = std::string(GetParam().address) + ":" + GetParam().port;
  const ProxyComposition result = ComposeProxyOptions(System(1), Answer({SystemProxyFailure::None, proxy}));
  EXPECT_TRUE(result.refused) << proxy;
  EXPECT_EQ(result.options, "");
  EXPECT_FALSE(result.promptFirst);
}

// Blanks, tabs and line breaks can end an argument, quotes change how it is split, and a leading
// hyphen makes it look like an option. A port must be digits, so -1, 31 8, 80;x and an empty one
// are refused.
INSTANTIATE_TEST_SUITE_P(Inputs, HostileProxyTest,
                         ::testing::Values(HostileCase{"10.0.0.5 --up evil.bat", "3128"}, HostileCase{"--up", "3128"},
                                           HostileCase{"-x", "3128"}, HostileCase{"a\"b", "3128"},
                                           HostileCase{"a'b", "3128"}, HostileCase{"a\tb", "3128"},
                                           HostileCase{"a\r\nb", "3128"}, HostileCase{"10.0.0.5", "31 8"},
                                           HostileCase{"10.0.0.5", "-1"}, HostileCase{"10.0.0.5", "80;x"},
                                           HostileCase{"10.0.0.5", ""}));

TEST(ComposeProxyOptions, RefusesAnEmptyStoredAddress) {
  ProxySettings settings = Manual(kProxyHttp, 0);
  settings.proxy_http_address.clear();
  ExpectRefused(ComposeProxyOptions(settings, NeverAsked()), "", "3128");
}

TEST(ComposeProxyOptions, RefusesASystemListWhoseHttpEntryRunsIntoTheNext) {
  // Entries are split at blanks only, so a semicolon-separated list leaves a port that is no number.
  const ProxyComposition result =
      ComposeProxyOptions(System(0), Answer({SystemProxyFailure::None, "10.1.1.1:8080;https=10.1.1.3:443"}));
  // The cut is at the first colon, so the whole rest, the later colon included, is taken as the
  // port.
  ExpectRefused(result, "10.1.1.1", "8080;https=10.1.1.3:443");
}

// Colons and square brackets pass, so IPv6 addresses can be used. The port check does not hold the
// number to 65535: 99999 passes here, while ValidateProxyFields refuses 65536.
TEST(ProxySafety, AcceptsOrdinaryAddressesAndPorts) {
  for (const char* address : {"10.0.0.5", "proxy.example.com", "a", "fe80::1", "[::1]", "host-1.example"}) {
    EXPECT_TRUE(IsSafeProxyAddress(address)) << address;
  }
  for (const char* port : {"1", "80", "3128", "65535", "99999"}) EXPECT_TRUE(IsSafeProxyPort(port)) << port;
}

TEST(ProxyCommandArguments, NamesTheSameProxyAsTheOptions) {
  // The credentials file is dropped, even when it is quoted and holds a blank. An option without a
  // port or with another name gives NONE, as does an empty text.
  const struct {
    const char* options;
    const char* arguments;
  } cases[] = {
      {"--http-proxy proxy.example 8080", "HTTP proxy.example 8080"},
      {"--http-proxy proxy.example 8080 \"C:\\Temp Dir\\auth.txt\"", "HTTP proxy.example 8080"},
      {"--socks-proxy 10.0.0.1 1080", "SOCKS 10.0.0.1 1080"},
      {"", "NONE"},
      {"--http-proxy proxy.example", "NONE"},
      {"--other a b", "NONE"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProxyCommandArguments(c.options), c.arguments) << c.options;
}

}  // namespace
}  // namespace corvix
