#include "management_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvix {
namespace {

TEST(ManagementLines, ArgumentsListenOnLoopbackWithThePasswordOnInput) {
  EXPECT_EQ(ManagementArguments(52000), "--management 127.0.0.1 52000 stdin ");
}

TEST(ManagementLines, ListeningLineNamesOurPortOnLoopback) {
  const struct {
    std::string line;
    bool ours;
  } cases[] = {
      {"2026-12-16 10:00:00 MANAGEMENT: TCP Socket listening on [AF_INET]127.0.0.1:52000", true},
      {"MANAGEMENT: TCP Socket listening on [AF_INET]127.0.0.1:52000", true},
      {"MANAGEMENT: TCP Socket listening on [AF_INET]127.0.0.1:5200", false},
      {"MANAGEMENT: TCP Socket listening on [AF_INET]127.0.0.1:520001", false},
      {"MANAGEMENT: TCP Socket listening on [AF_INET]0.0.0.0:52000", false},
      {"MANAGEMENT: TCP Socket listening on [AF_INET]127.0.0.1:52000 ", false},
      {"MANAGEMENT: Client connected from [AF_INET]127.0.0.1:52000", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsManagementListening(c.line, 52000), c.ours) << c.line;
  EXPECT_TRUE(IsManagementBindFailure(
      "2026-12-16 10:00:00 MANAGEMENT: Socket bind failed on local address [AF_INET]127.0.0.1:52000: Address "
      "already in use (errno=98)"));
  EXPECT_FALSE(IsManagementBindFailure("TCP/UDP: Socket bind failed on local address [AF_INET]0.0.0.0:1194"));
}

TEST(ManagementLines, ByteCountsTakeTwoDecimalCounters) {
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
    EXPECT_EQ(state->ipv4, c.ipv4) << c.line.substr(0, 80);
    EXPECT_EQ(state->ipv6, c.ipv6) << c.line.substr(0, 80);
  }
}

TEST(ManagementLines, TextChallengesKeepTheirTextAndFlags) {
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

TEST(ManagementLines, Base64AsTheDaemonDecodesIt) {
  const struct {
    std::string in, out;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},     {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"123456", "MTIzNDU2"}, {"\xc3\xa9\xff", "w6n/"}};
  for (const auto& c : cases) EXPECT_EQ(Base64(c.in), c.out) << c.in;
}

TEST(ManagementLines, SplitterDropsOverlongLinesWhole) {
  ChannelLineSplitter splitter;
  std::vector<std::string> lines;
  const auto take = [&](std::string_view line) { lines.emplace_back(line); };
  splitter.Add(">BYTECOUNT:1,", take);
  splitter.Add("2\r\n>STA", take);
  splitter.Add("TE:1,WAIT\n\n", take);
  splitter.Add(std::string(kMaxChannelLine + 10, 'x'), take);
  splitter.Add("tail of the long line\r\nnext\r\n", take);
  splitter.Add(std::string(kMaxChannelLine, 'y') + "\n", take);
  EXPECT_EQ(lines, (std::vector<std::string>{">BYTECOUNT:1,2", ">STATE:1,WAIT", "", "next",
                                             std::string(kMaxChannelLine, 'y')}));
}

}  // namespace
}  // namespace corvix
