/*
 * Checks the text handling behind signing in to an OpenVPN server, with no daemon or network
 * involved. One group reads a configuration for the options that shape sign-in, another reads the
 * daemon's output lines for challenges and for pages to open. The rest covers the length and
 * encoding of answers, the arguments handed to the daemon, and a short identity derived from the
 * configuration. Most tests walk a table of inputs and put the input in the failure message, since
 * the rows have no names.
 */
#include "sign_in.h"

#include <gtest/gtest.h>

#include <string>

#include "daemon_launch.h"
#include "saved_secrets.h"

namespace corvix {
namespace {

// Option lines are read as words: leading blanks, a "--" prefix, CRLF ends, either kind of quote,
// backslash escapes inside double quotes and a trailing comment are all accepted. The name must
// match as a whole word, so auth-retry-x is ignored. The two options differ in strictness:
// static-challenge needs exactly a text and an echo flag, while auth-retry counts as set even
// without its value.
TEST(SignInOptions, StaticChallengeAndAuthRetryAsTheDaemonReadsThem) {
  const struct {
    std::string config;
    std::optional<std::string> challenge;
    bool echo;
    bool authRetry;
  } cases[] = {
      {"client\nstatic-challenge \"Enter your one-time code\" 1\n", "Enter your one-time code", true, false},
      {"--static-challenge 'Token code' 0\r\nauth-retry nointeract\r\n", "Token code", false, true},
      {"  static-challenge \"say \\\"hi\\\"\" 1 # comment\n", "say \"hi\"", true, false},
      {"static-challenge Code 1\n", "Code", true, false},
      // Missing or extra words: the daemon refuses such a line, so it asks nothing either.
      {"static-challenge \"Code\"\n", std::nullopt, false, false},
      {"static-challenge \"Code\" 1 2\n", std::nullopt, false, false},
      {"# static-challenge \"Code\" 1\n;auth-retry none\n", std::nullopt, false, false},
      {"static-challenge \"unterminated 1\n", std::nullopt, false, false},
      {"auth-retry\n", std::nullopt, false, true},
      {"auth-retry-x none\nremote a 1194", std::nullopt, false, false},
      {"", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    const SignInOptions options = ReadSignInOptions(c.config);
    // Must stop the test on a mismatch, because the lines below dereference the optional.
    ASSERT_EQ(options.staticChallenge.has_value(), c.challenge.has_value()) << c.config;
    if (c.challenge) {
      EXPECT_EQ(options.staticChallenge->text, *c.challenge) << c.config;
      EXPECT_EQ(options.staticChallenge->echo, c.echo) << c.config;
    }
    EXPECT_EQ(options.setsAuthRetry, c.authRetry) << c.config;
  }
  // A channel of the configuration's own: the program opens none beside it.
  EXPECT_TRUE(ReadSignInOptions("client\nmanagement 127.0.0.1 7505\n").setsManagement);
  // The optional password file after the port does not hide the option, whereas management-hold on
  // the next line is a different option and does not count.
  EXPECT_TRUE(ReadSignInOptions("--management 127.0.0.1 7505 pw.txt\n").setsManagement);
  EXPECT_FALSE(ReadSignInOptions("management-hold\n# management 127.0.0.1 1\n").setsManagement);
}

// After "CRV1:" come flags, two fields this parser does not return, and the text, parted by
// colons. Only the first three colons part fields, so "PIN: please" keeps its own. Flags may be
// empty or come alone: "R,E" sets both results, "R" only needsResponse, "E" only echo. Empty text
// still makes a challenge, but a missing colon does not, and CRV1 counts only behind AUTH_FAILED.
TEST(DynamicChallenge, ReadsFlagsAndTextFromTheRefusal) {
  const std::string stamp = "2026-12-16 10:00:00 AUTH: Received control message: ";
  const struct {
    std::string line;
    bool parsed;
    bool echo;
    bool response;
    std::string text;
  } cases[] = {
      {stamp + "AUTH_FAILED,CRV1:R,E:c3RhdGU=:YWxpY2U=:Enter the code from your phone", true, true, true,
       "Enter the code from your phone"},
      {stamp + "AUTH_FAILED,CRV1:R:c3RhdGU=:YWxpY2U=:PIN: please", true, false, true, "PIN: please"},
      {stamp + "AUTH_FAILED,CRV1::s::", true, false, false, ""},
      // Cut short, no colons, or no challenge at all.
      {stamp + "AUTH_FAILED,CRV1:R,E:c3RhdGU=", false, false, false, ""},
      {stamp + "AUTH_FAILED,CRV1:", false, false, false, ""},
      {stamp + "AUTH_FAILED", false, false, false, ""},
      {stamp + "AUTH_FAILED,TEMP[backoff 10]", false, false, false, ""},
      {"CRV1:R,E:a:b:text without the refusal", false, false, false, ""},
      {stamp + "AUTH_FAILED,CRV1:E:" + std::string(4000, 'a') + ":b:" + std::string(4000, 'c'), true, true, false,
       std::string(4000, 'c')},
  };
  for (const auto& c : cases) {
    const std::optional<DynamicChallenge> challenge = ParseDynamicChallenge(c.line);
    // The last row is over 8000 characters long, so failure messages show just the first 100.
    ASSERT_EQ(challenge.has_value(), c.parsed) << c.line.substr(0, 100);
    // Rows that expect no challenge are finished here; the assertion above has already confirmed
    // that the absence was expected.
    if (!challenge) continue;
    EXPECT_EQ(challenge->echo, c.echo) << c.line.substr(0, 100);
    EXPECT_EQ(challenge->needsResponse, c.response) << c.line.substr(0, 100);
    EXPECT_EQ(challenge->text, c.text) << c.line.substr(0, 100);
  }
}

// An address is taken only when the daemon's message starts the line, directly or after a time
// stamp, and is closed by "')"; a line cut short could otherwise open half an address. WEB_AUTH
// has a field of flags, possibly empty, before its address, and OPEN_URL has none. The scheme is
// compared without regard to case but returned as pushed. An address of 949 characters passes
// whole, while one of 5008 is refused.
TEST(SignInUrl, TakesOnlyWebAddressesPushedByTheServer) {
  // Date, time and their blanks fill the first 20 characters, so pushed.substr(20) in the last row
  // starts at "Info". The x set right before it must spoil the match.
  const std::string pushed = "2026-12-16 10:00:00 Info command was pushed by server ('";
  const struct {
    std::string line;
    std::optional<std::string> url;
  } cases[] = {
      {pushed + "OPEN_URL:https://sso.example.com/login?session=42')", "https://sso.example.com/login?session=42"},
      {pushed + "OPEN_URL:http://127.0.0.1:21198/approve?session=7')", "http://127.0.0.1:21198/approve?session=7"},
      {pushed + "WEB_AUTH::https://sso.example.com/a')", "https://sso.example.com/a"},
      {pushed + "WEB_AUTH:hidden,external:HTTPS://sso.example.com/b')", "HTTPS://sso.example.com/b"},
      // Another scheme, a file, a program, blanks or quotes that could split a command line: refused.
      {pushed + "OPEN_URL:file:///C:/Windows/System32/calc.exe')", std::nullopt},
      {pushed + "OPEN_URL:C:\\Windows\\System32\\calc.exe')", std::nullopt},
      {pushed + "OPEN_URL:javascript:alert(1)')", std::nullopt},
      {pushed + "OPEN_URL:ms-settings:network')", std::nullopt},
      {pushed + "OPEN_URL:https://a.example/x y')", std::nullopt},
      {pushed + "OPEN_URL:https://a.example/\"x')", std::nullopt},
      {pushed + "OPEN_URL:http://')", std::nullopt},
      {pushed + "OPEN_URL:https://" + std::string(5000, 'a') + "')", std::nullopt},
      // Cut short, or not pushed by the server.
      {pushed + "OPEN_URL:https://sso.example.com/login", std::nullopt},
      {pushed + "WEB_AUTH:https')", std::nullopt},
      {pushed + "CR_TEXT:E,R:Enter your code')", std::nullopt},
      {"OPEN_URL:https://sso.example.com/login", std::nullopt},
      {"", std::nullopt},
      // As long as a server can push, whole; the other time stamps of the daemon.
      {pushed + "OPEN_URL:https://sso.example.com/" + std::string(925, 'p') + "')",
       "https://sso.example.com/" + std::string(925, 'p')},
      {"Fri Dec 18 10:00:00 2026 Info command was pushed by server ('OPEN_URL:https://a.example/1')",
       "https://a.example/1"},
      {"Info command was pushed by server ('OPEN_URL:https://a.example/2')", "https://a.example/2"},
      // The daemon's words inside other text: a certificate's subject shaped to hold them opens nothing.
      {"2026-12-16 10:00:00 VERIFY ERROR: depth=0, error=self-signed certificate, subject=CN=x Info command was "
       "pushed by server ('OPEN_URL:https://evil.example/')",
       std::nullopt},
      {"2026-12-16 10:00:00 x" + pushed.substr(20) + "OPEN_URL:https://evil.example/')", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseSignInUrl(c.line), c.url) << c.line.substr(0, 120);
  }
}

// The limits are 4096 and 128 less two characters. Both version lines name the same release and
// platform, so the difference comes from the bracketed build features. An unknown version gets the
// smaller limit, which fits either kind of daemon.
TEST(Answers, TheLimitIsWhatOneReadOfTheDaemonTakesWithTheLineEnd) {
  EXPECT_EQ(
      AnswerLimitFromVersion("OpenVPN 2.6.22 x86_64-w64-mingw32 [SSL (OpenSSL)] [LZO] [LZ4] [PKCS11] [AEAD] [DCO]"),
      4094u);
  EXPECT_EQ(AnswerLimitFromVersion("OpenVPN 2.6.22 x86_64-w64-mingw32 [SSL (mbed TLS)] [AEAD]"), 126u);
  EXPECT_EQ(AnswerLimitFromVersion(""), 126u);
}

// Covers characters of two, three and four bytes; the four-byte one arrives as two UTF-16 units
// that must be joined first. A surrogate without its partner becomes the replacement character EF
// BF BD, so the output stays valid UTF-8.
TEST(Answers, GoAsUtf8Whole) {
  const struct {
    std::u16string text;
    std::string utf8;
  } cases[] = {
      {u"P\u00e4sswort", "P\xC3\xA4sswort"},
      {u"\u00fc\u00e9\u20ac", "\xC3\xBC\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F511key", "\xF0\x9F\x94\x91key"},
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},  // a lone surrogate
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(c.text), c.utf8);
}

// The first argument tells that the configuration sets auth-retry itself; the program then adds
// none, so the configuration's choice stands. The closing blank is part of the expected result.
TEST(DaemonCommandLine, TodaysDaemonAsksAgainInTheSameRunUnlessTheConfigurationSaysOtherwise) {
  EXPECT_EQ(SignInArguments(false, {true, false}), "--auth-retry interact --setenv IV_SSO openurl,crtext ");
  EXPECT_EQ(SignInArguments(true, {true, false}), "--setenv IV_SSO openurl,crtext ");
}

// The server learns only of the methods the run can take: a text question needs the channel, a sign-in
// page the channel or the daemon's printed push.
TEST(DaemonCommandLine, AnnouncesOnlyTheSignInMethodsTheRunCanTake) {
  const struct {
    SignInReach reach;
    const char* arguments;
  } cases[] = {
      {{true, true}, "--auth-retry interact --setenv IV_SSO openurl,crtext "},
      {{true, false}, "--auth-retry interact --setenv IV_SSO openurl,crtext "},
      {{false, true}, "--auth-retry interact --setenv IV_SSO openurl "},
      {{false, false}, "--auth-retry interact "},
  };
  for (const auto& c : cases) {
    // Prints the two flags as digits, so "01" marks the row with printed pushes but no channel.
    EXPECT_EQ(SignInArguments(false, c.reach), c.arguments) << c.reach.channel << c.reach.printedPushes;
  }
}

// The daemon prints a pushed sign-in page from verbosity 3, to the output the program reads unless a log
// file takes it; the level is read as the daemon reads it, the last line winning.
TEST(SignInOptions, TellWhetherThePrintedLinesCarryASignInPage) {
  const struct {
    const char* config;
    int verb;
    bool prints;
  } cases[] = {
      {"client\n", 1, false},
      {"verb 3\n", 3, true},
      {"--verb 4\n", 4, true},
      {"verb 2\n", 2, false},
      {"verb 3\nverb 1\n", 1, false},
      {"verb 1\nverb 11\n", 11, true},
      {"verb 5 # noisy\n", 5, true},
      {"verb 3x\n", 3, true},
      {"verb -4\n", 0, false},
      {"verb loud\n", 0, false},
      {"verb 99999999999999999999\n", 1000, true},
      {"verb\n", 1, false},
      {"verb 3 4\n", 1, false},
      {"# verb 3\n", 1, false},
      {"verb 4\nlog client.log\n", 4, false},
      {"verb 4\nlog-append client.log\n", 4, false},
  };
  for (const auto& c : cases) {
    const SignInOptions options = ReadSignInOptions(c.config);
    EXPECT_EQ(options.verb, c.verb) << c.config;
    EXPECT_EQ(PrintsPushedInfo(options), c.prints) << c.config;
  }
}

// Equal identities mean the same servers and the same authority, whatever else was edited.
TEST(ConfigIdentity, ChangesWithTheServersAndTheAuthorityOnly) {
  const std::string base = "client\nremote vpn.example.com 1194\nca ca.crt\nverb 3\n";
  // Differs from the base in line ends and in verb, and neither may count.
  EXPECT_EQ(ConfigIdentity(base), ConfigIdentity("client\r\nremote vpn.example.com 1194\r\nca ca.crt\r\nverb 4\r\n"));
  EXPECT_NE(ConfigIdentity(base), ConfigIdentity("client\nremote other.example.com 1194\nca ca.crt\nverb 3\n"));
  EXPECT_NE(ConfigIdentity(base), ConfigIdentity("client\nremote vpn.example.com 1194\nca other.crt\nverb 3\n"));
  // An authority written inline counts by its content, since the lines around it are the same in
  // both texts.
  EXPECT_NE(ConfigIdentity("remote a 1\n<ca>\nAAAA\n</ca>\n"), ConfigIdentity("remote a 1\n<ca>\nBBBB\n</ca>\n"));
  // Even an empty configuration gives an identity of the full 16 characters.
  EXPECT_EQ(ConfigIdentity("").size(), 16u);
}

}  // namespace
}  // namespace corvix
