/*
 * Pins down how the text of the daemon's management channel is read and written: the start
 * arguments, the notifications parsed into values, the Base64 encoding for replies, and the
 * splitter that cuts received chunks into lines. The parsers take one line without its line end
 * and give nullopt or false for a line they don't accept. ChannelLineSplitter yields such lines
 * and also shows the text after the last line end, because the password question comes without
 * one.
 */
#include "management_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64.h"

namespace corvix {
namespace {

TEST(ManagementLines, ArgumentsListenOnLoopbackWithThePasswordOnInputAndHoldTheDaemon) {
  // The text ends in a space so that more arguments can follow directly. With --management-hold
  // the daemon waits at start until it is released over the channel.
  EXPECT_EQ(ManagementArguments(52000), "--management 127.0.0.1 52000 stdin --management-hold ");
}

TEST(ManagementLines, BindFailureIsTheManagementSocketsOwn) {
  EXPECT_TRUE(IsManagementBindFailure(
      "2026-12-16 10:00:00 MANAGEMENT: Socket bind failed on local address [AF_INET]127.0.0.1:52000: Address "
      "already in use (errno=98)"));
  // Another socket can fail with the same words; the MANAGEMENT: mark tells the two apart.
  EXPECT_FALSE(IsManagementBindFailure("TCP/UDP: Socket bind failed on local address [AF_INET]0.0.0.0:1194"));
}

TEST(ManagementLines, ByteCountsTakeTwoDecimalCounters) {
  // Both counters must be plain decimal digits that fill their whole field and fit 64 bits
  // unsigned: 18446744073709551615 is taken, one more gives no result instead of a wrapped or
  // capped number.
  const struct {
    std::string line;
    bool valid;
    std::uint64_t received, sent;
  } cases[] = {
      {">BYTECOUNT:0,0", true, 0, 0},
      {">BYTECOUNT:123456,789", true, 123456, 789},
      {">BYTECOUNT:18446744073709551615,1", true, UINT64_MAX, 1},
      {">BYTECOUNT:18446744073709551616,1", false, 0, 0},  // one past the largest counter
      {">BYTECOUNT:99999999999999999999999,1", false, 0, 0},
      {">BYTECOUNT:-5,10", false, 0, 0},
      {">BYTECOUNT:5,-10", false, 0, 0},
      {">BYTECOUNT:5", false, 0, 0},
      {">BYTECOUNT:5,", false, 0, 0},
      {">BYTECOUNT:,5", false, 0, 0},
      {">BYTECOUNT:1,2,3", false, 0, 0},
      {">BYTECOUNT:1 ,2", false, 0, 0},
      {">BYTECOUNT:0x10,2", false, 0, 0},
      {">BYTECOUNT_CLI:1,2,3", false, 0, 0},
      {"BYTECOUNT:1,2", false, 0, 0},
      {">BYTECOUNT:" + std::string(5000, '9') + ",1", false, 0, 0},
  };
  for (const auto& c : cases) {
    const std::optional<ByteCount> count = ParseByteCount(c.line);
    ASSERT_EQ(count.has_value(), c.valid) << c.line.substr(0, 60);
    if (count) {
      EXPECT_EQ(count->received, c.received) << c.line;
      EXPECT_EQ(count->sent, c.sent) << c.line;
    }
  }
}

TEST(ManagementLines, StateLinesGiveTheTunnelAddresses) {
  // Fields are counted by commas: the IPv4 address is the fourth and the IPv6 address the ninth. A
  // line may end early, as with WAIT, and the missing addresses stay empty. The >STATE: mark is
  // optional, but the time must be digits, and a lower-case name is refused.
  const struct {
    std::string line;
    bool valid;
    std::string name, ipv4, ipv6;
  } cases[] = {
      {">STATE:1765880000,CONNECTED,SUCCESS,10.8.0.6,127.0.0.1,1194,127.0.0.1,50000,fd00::1000", true, "CONNECTED",
       "10.8.0.6", "fd00::1000"},
      {">STATE:1765880000,ASSIGN_IP,,10.8.0.6,,,,", true, "ASSIGN_IP", "10.8.0.6", ""},
      {">STATE:1765880000,ASSIGN_IP,,,,,,,fd00::2", true, "ASSIGN_IP", "", "fd00::2"},
      {">STATE:1765880000,CONNECTING,,,,,,", true, "CONNECTING", "", ""},
      {">STATE:1765880000,WAIT", true, "WAIT", "", ""},
      {"1765880000,CONNECTED,SUCCESS,10.8.0.6,127.0.0.1,1194,,", true, "CONNECTED", "10.8.0.6", ""},
      {">STATE:1765880000,CONNECTED,SUCCESS,fd00::1,,,,,10.0.0.1", true, "CONNECTED", "", ""},  // fields swapped
      {">STATE:1765880000,CONNECTED,SUCCESS,10.8.0.6 x,,,,", true, "CONNECTED", "", ""},
      {">STATE:1765880000,CONNECTED,SUCCESS," + std::string(300, '1'), true, "CONNECTED", "", ""},
      {">STATE:,CONNECTED,SUCCESS,10.8.0.6", false, "", "", ""},
      {">STATE:-1,CONNECTED,SUCCESS,10.8.0.6", false, "", "", ""},
      {">STATE:1765880000,connected,SUCCESS,10.8.0.6", false, "", "", ""},
      {">STATE:1765880000", false, "", "", ""},
      {">STATE:", false, "", "", ""},
      {"END", false, "", "", ""},
      {"SUCCESS: real-time state notification set to ON", false, "", "", ""},
  };
  for (const auto& c : cases) {
    const std::optional<TunnelState> state = ParseStateLine(c.line);
    ASSERT_EQ(state.has_value(), c.valid) << c.line.substr(0, 80);
    if (!state) continue;
    EXPECT_EQ(state->name, c.name) << c.line;
    // An address that does not fit its field is left empty while the state itself still counts:
    // with the two families swapped, neither is taken.
    EXPECT_EQ(state->ipv4, c.ipv4) << c.line.substr(0, 80);
    EXPECT_EQ(state->ipv6, c.ipv6) << c.line.substr(0, 80);
  }
}

TEST(ManagementLines, TextChallengesKeepTheirTextAndFlags) {
  // The flags end at the first colon after CR_TEXT: and the rest is text, so the colon in "Your
  // PIN: please" stays. Flags may be empty, but without that colon there is no challenge. E turns
  // echo on, R does not.
  const struct {
    std::string line;
    bool valid;
    bool echo;
    std::string text;
  } cases[] = {
      {">INFOMSG:CR_TEXT:R,E:Enter your code", true, true, "Enter your code"},
      {">INFOMSG:CR_TEXT:R:Your PIN: please", true, false, "Your PIN: please"},
      {">INFOMSG:CR_TEXT::", true, false, ""},
      {">INFOMSG:CR_TEXT:E", false, false, ""},
      {">INFOMSG:OPEN_URL:https://example.test", false, false, ""},
      {"CR_TEXT:E:text", false, false, ""},
  };
  for (const auto& c : cases) {
    const std::optional<TextChallenge> challenge = ParseTextChallenge(c.line);
    ASSERT_EQ(challenge.has_value(), c.valid) << c.line;
    if (!challenge) continue;
    EXPECT_EQ(challenge->echo, c.echo) << c.line;
    EXPECT_EQ(challenge->text, c.text) << c.line;
  }
}

// The server's sign-in page as the channel reports it: only whole http and https addresses, and only where
// the daemon puts them.
TEST(ManagementLines, SignInPagesAreWebAddressesAtTheStartOfTheirLine) {
  // Makes an address of 2138 characters, which is refused whole and not cut, as a shortened one
  // would be a different address.
  const std::string longPage = "https://sso.example.com/login?session=" + std::string(2100, 'a');
  // The scheme is matched in either case and the address returned as written. WEB_AUTH carries
  // flags before the address; if they are missing, https is taken for the flags and what is left
  // has no scheme. The mark must open the line, so a log line that quotes a notification does not
  // match.
  const struct {
    std::string line;
    std::optional<std::string> url;
  } cases[] = {
      {">INFOMSG:OPEN_URL:https://sso.example.com/login?s=1", "https://sso.example.com/login?s=1"},
      {">INFOMSG:OPEN_URL:HTTP://sso.example.com/", "HTTP://sso.example.com/"},
      {">INFOMSG:WEB_AUTH::https://sso.example.com/a", "https://sso.example.com/a"},
      {">INFOMSG:WEB_AUTH:external,proxy:https://sso.example.com/b:8443", "https://sso.example.com/b:8443"},
      {">INFOMSG:OPEN_URL:file:///C:/Windows/System32/calc.exe", std::nullopt},
      {">INFOMSG:OPEN_URL:C:\\Windows\\System32\\calc.exe", std::nullopt},
      {">INFOMSG:OPEN_URL:https://", std::nullopt},
      {">INFOMSG:OPEN_URL:https://a.example/ calc.exe", std::nullopt},
      {">INFOMSG:OPEN_URL:https://a.example/\"x", std::nullopt},
      {">INFOMSG:OPEN_URL:https://a.example/\x7f", std::nullopt},
      {">INFOMSG:OPEN_URL:", std::nullopt},
      {">INFOMSG:WEB_AUTH:https://sso.example.com/", std::nullopt},  // flags missing: the rest is no address
      {">INFOMSG:WEB_AUTH:", std::nullopt},
      {">INFOMSG:OPEN_URL:" + longPage, std::nullopt},
      {">INFOMSG:CR_TEXT:R,E:https://sso.example.com/", std::nullopt},
      {" >INFOMSG:OPEN_URL:https://sso.example.com/", std::nullopt},
      {">LOG:1765880000,I,>INFOMSG:OPEN_URL:https://evil.example/", std::nullopt},
      {"OPEN_URL:https://sso.example.com/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSignInPage(c.line), c.url) << c.line.substr(0, 80);
}

TEST(ManagementLines, HoldRequestsAreTheDaemonsOwnLine) {
  EXPECT_TRUE(IsHoldRequest(">HOLD:Waiting for hold release:0"));
  EXPECT_TRUE(IsHoldRequest(">HOLD:Waiting for hold release:10"));
  // The words after the colon are not needed, so the wait number may vary.
  EXPECT_TRUE(IsHoldRequest(">HOLD:"));
  EXPECT_FALSE(IsHoldRequest("SUCCESS: hold release succeeded"));
  EXPECT_FALSE(IsHoldRequest("ENTER PASSWORD:>HOLD:Waiting for hold release:0"));
  EXPECT_FALSE(IsHoldRequest(">LOG:1,I,>HOLD:x"));
  EXPECT_FALSE(IsHoldRequest(">HOLD"));
  EXPECT_FALSE(IsHoldRequest(""));
}

TEST(ManagementLines, Base64AsTheDaemonDecodesIt) {
  // Each started group of three bytes gives four characters, with = as filler: the 4 bytes of foob
  // need 8. The last case covers bytes above 0x7f, which are negative where char is signed.
  const struct {
    std::string in, out;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"123456", "MTIzNDU2"},
               {"\xc3\xa9\xff", "w6n/"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64(c.in), c.out) << c.in;
    EXPECT_EQ(Base64Length(c.in.size()), c.out.size()) << c.in;
    // Written into room made beforehand, the encoding never moves the buffer (no copy of a secret).
    std::string command = "cr-response " + std::string(Base64Length(c.in.size()), '\0');
    const char* const buffer = command.data();
    // Offset 12 is the length of "cr-response " with its space. The call passes no size, so the
    // room must be made with Base64Length first. The comparison below covers the whole string and
    // would show a stray zero at the end.
    EncodeBase64(c.in, command.data() + 12);
    EXPECT_EQ(command, "cr-response " + c.out);
    EXPECT_EQ(command.data(), buffer) << c.in;
  }
}

TEST(ManagementLines, SplitterDropsOverlongLinesWhole) {
  ChannelLineSplitter splitter;
  std::vector<std::string> lines;
  const auto take = [&](std::string_view line) { lines.emplace_back(line); };
  splitter.Add(">BYTECOUNT:1,", take);
  splitter.Add("2\r\n>STA", take);
  splitter.Add("TE:1,WAIT\n\n", take);
  // Over the limit with no line end yet: this text is dropped, and so is what follows up to the
  // next line end. A line of exactly kMaxChannelLine still passes.
  splitter.Add(std::string(kMaxChannelLine + 10, 'x'), take);
  splitter.Add("tail of the long line\r\nnext\r\n", take);
  splitter.Add(std::string(kMaxChannelLine, 'y') + "\n", take);
  EXPECT_EQ(lines, (std::vector<std::string>{">BYTECOUNT:1,2", ">STATE:1,WAIT", "", "next",
                                             std::string(kMaxChannelLine, 'y')}));
}

// The password question has no line end: what follows the last line end is there to look at, except while
// an overlong line is dropped.
TEST(ManagementLines, SplitterShowsTextThatHasNoLineEndYet) {
  ChannelLineSplitter splitter;
  std::vector<std::string> lines;
  const auto take = [&](std::string_view line) { lines.emplace_back(line); };
  EXPECT_EQ(splitter.Pending(), "");
  splitter.Add("ENTER PASS", take);
  EXPECT_EQ(splitter.Pending(), "ENTER PASS");
  splitter.Add("WORD:", take);
  EXPECT_EQ(splitter.Pending(), kChannelPasswordQuestion);
  splitter.Add("SUCCESS: password is correct\r\n>HOLD:Wait", take);
  // The reply arrives behind the question, which has no line end, so the two form one line.
  EXPECT_EQ(lines, std::vector<std::string>{"ENTER PASSWORD:SUCCESS: password is correct"});
  EXPECT_EQ(splitter.Pending(), ">HOLD:Wait");
  // The text pending so far is the start of the overlong line and is dropped with it.
  splitter.Add(std::string(kMaxChannelLine + 1, 'x'), take);
  EXPECT_EQ(splitter.Pending(), "");
  // Text inside a dropped line must not pass for the password question.
  splitter.Add("ENTER PASSWORD:", take);
  EXPECT_EQ(splitter.Pending(), "") << "still inside the overlong line";
}

}  // namespace
}  // namespace corvix
