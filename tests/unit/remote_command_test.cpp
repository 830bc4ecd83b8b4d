/*
 * Checks the way of a remote command to the running instance and back. ParseRemoteCommand reads a
 * verb and a config name from the command line, EncodeRemoteRequest and DecodeRemoteRequest carry
 * them as bytes, FindConfigByName finds the record, and DecideRemote chooses the action and exit
 * code. EncodeRemoteReply packs the code, an optional state and the quiet seconds into one number,
 * which DecodeRemoteReply unpacks. Both decoders must refuse malformed input, since it may come
 * from another program.
 */
#include "remote_command.h"

#include <gtest/gtest.h>

#include <tuple>

namespace corvix {
namespace {

using V = RemoteVerb;
using E = RemoteExit;
using A = RemoteAction;
using S = ConnectionState;

// The two names sit on either side of the limit: kRemoteNameCapacity characters are still taken,
// one more is refused.
const std::string kLongest(kRemoteNameCapacity, 'n');
const std::string kTooLong(kRemoteNameCapacity + 1, 'n');

struct ParseCase {
  const char* label;
  std::vector<std::string> arguments;
  std::optional<RemoteRequest> request;
  // Compared only when no request is expected; in the other rows its value has no effect.
  RemoteExit failure;
};

TEST(ParseRemoteCommand, TakesAVerbAndItsNameOrEndsWithTheExitCode) {
  // A malformed command line gives Usage, while a name that is too long or holds a NUL gives
  // NoSuchConfig. Blanks and quotes in a name are kept. The NUL row passes a length of 8, since a
  // std::string made from the plain literal would stop at the NUL and hold just the first letter.
  const ParseCase cases[] = {
      {"connect", {"--command", "connect", "office.ovpn"}, RemoteRequest{V::Connect, "office.ovpn"}, E::Done},
      {"disconnect", {"--command", "disconnect", "a b.conf"}, RemoteRequest{V::Disconnect, "a b.conf"}, E::Done},
      {"reconnect", {"--command", "reconnect", "a.ovpn"}, RemoteRequest{V::Reconnect, "a.ovpn"}, E::Done},
      {"status", {"--command", "status", "a.ovpn"}, RemoteRequest{V::Status, "a.ovpn"}, E::Done},
      {"stats", {"--command", "stats", "a.ovpn"}, RemoteRequest{V::Stats, "a.ovpn"}, E::Done},
      {"stats without a name", {"--command", "stats"}, std::nullopt, E::Usage},
      {"disconnect_all", {"--command", "disconnect_all"}, RemoteRequest{V::DisconnectAll, ""}, E::Done},
      {"exit", {"--command", "exit"}, RemoteRequest{V::Exit, ""}, E::Done},
      {"quote in the name", {"--command", "status", "a\"b.ovpn"}, RemoteRequest{V::Status, "a\"b.ovpn"}, E::Done},
      {"longest name", {"--command", "status", kLongest}, RemoteRequest{V::Status, kLongest}, E::Done},
      {"no verb", {"--command"}, std::nullopt, E::Usage},
      {"unknown verb", {"--command", "start", "a.ovpn"}, std::nullopt, E::Usage},
      {"verb in capitals", {"--command", "CONNECT", "a.ovpn"}, std::nullopt, E::Usage},
      {"missing name", {"--command", "connect"}, std::nullopt, E::Usage},
      {"empty name", {"--command", "status", ""}, std::nullopt, E::Usage},
      {"name after exit", {"--command", "exit", "a.ovpn"}, std::nullopt, E::Usage},
      {"name after disconnect_all", {"--command", "disconnect_all", "a.ovpn"}, std::nullopt, E::Usage},
      {"surplus argument", {"--command", "connect", "a.ovpn", "b.ovpn"}, std::nullopt, E::Usage},
      {"other options first", {"--exe_path", "x.exe", "--command", "exit"}, std::nullopt, E::Usage},
      {"name too long", {"--command", "status", kTooLong}, std::nullopt, E::NoSuchConfig},
      {"NUL in the name", {"--command", "status", std::string("a\0b.ovpn", 8)}, std::nullopt, E::NoSuchConfig},
  };
  for (const ParseCase& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // The table leaves out the program path, which comes first on a real command line and is not
    // read as an option.
    arguments.insert(arguments.begin(), "corvixgui.exe");
    const RemoteParse parsed = ParseRemoteCommand(arguments);
    // The request may be read only when it has a value, so a mismatch ends the test here, before
    // the comparisons below.
    ASSERT_EQ(parsed.request.has_value(), c.request.has_value()) << c.label;
    if (c.request) {
      EXPECT_EQ(parsed.request->verb, c.request->verb) << c.label;
      EXPECT_EQ(parsed.request->name, c.request->name) << c.label;
    } else {
      EXPECT_EQ(parsed.failure, c.failure) << c.label;
    }
  }
}

TEST(IsRemoteCommandRun, LooksForTheOptionAfterTheProgramPath) {
  EXPECT_TRUE(IsRemoteCommandRun({"p.exe", "--command", "exit"}));
  // The option is also found behind other options, although ParseRemoteCommand answers such a line
  // with Usage.
  EXPECT_TRUE(IsRemoteCommandRun({"p.exe", "--exe_path", "x", "--command"}));
  EXPECT_FALSE(IsRemoteCommandRun({"--command"}));
  EXPECT_FALSE(IsRemoteCommandRun({"p.exe", "--connect", "command"}));
  EXPECT_FALSE(IsRemoteCommandRun({"p.exe", "--Command", "exit"}));
}

TEST(RemoteRequestBytes, EveryRequestComesBackAsSent) {
  // The verb ends at the first blank, so the blank in my office.conf has to stay part of the name.
  // Status with kLongest shows that a name of full length still fits in kRemotePayloadCapacity.
  const RemoteRequest requests[] = {
      {V::Connect, "a.ovpn"},   {V::Disconnect, "my office.conf"},
      {V::Reconnect, "x.ovpn"}, {V::DisconnectAll, ""},
      {V::Status, kLongest},    {V::Exit, ""},
  };
  for (const RemoteRequest& request : requests) {
    const std::string bytes = EncodeRemoteRequest(request);
    EXPECT_LE(bytes.size(), kRemotePayloadCapacity);
    const RemoteParse decoded = DecodeRemoteRequest(bytes);
    ASSERT_TRUE(decoded.request.has_value()) << bytes;
    EXPECT_EQ(decoded.request->verb, request.verb) << bytes;
    EXPECT_EQ(decoded.request->name, request.name) << bytes;
  }
}

struct DecodeCase {
  const char* label;
  std::string bytes;
  RemoteExit failure;
};

// Whatever another program sends: nothing malformed becomes a request.
TEST(DecodeRemoteRequest, RefusesMalformedBytes) {
  // The NUL rows pass their length: connect and a blank are 8 bytes, then a, the NUL and .ovpn
  // make 15. A NUL in the verb gives Usage, one in the name NoSuchConfig. The verb with kTooLong
  // must still fit in the payload capacity, or that row would give Usage like the one over the
  // capacity.
  const DecodeCase cases[] = {
      {"empty", "", E::Usage},
      {"over the capacity", "status " + std::string(kRemotePayloadCapacity, 'n'), E::Usage},
      {"unknown verb", "start a.ovpn", E::Usage},
      {"verb with a NUL", std::string("exit\0", 5), E::Usage},
      {"verb without its name", "connect", E::Usage},
      {"verb with an empty name", "connect ", E::Usage},
      {"name after exit", "exit a.ovpn", E::Usage},
      {"blank only", " ", E::Usage},
      {"name too long", "status " + kTooLong, E::NoSuchConfig},
      {"NUL inside the name", std::string("connect a\0.ovpn", 15), E::NoSuchConfig},
      {"NUL ending the name", std::string("connect a.ovpn\0", 15), E::NoSuchConfig},
  };
  for (const DecodeCase& c : cases) {
    const RemoteParse decoded = DecodeRemoteRequest(c.bytes);
    EXPECT_FALSE(decoded.request.has_value()) << c.label;
    EXPECT_EQ(decoded.failure, c.failure) << c.label;
  }
}

TEST(FindConfigByName, MatchesAWholeFileNameOfTheScannedRecordsIgnoringCase) {
  ConnectionTable table;
  table.records[0].config_file = "office.ovpn";
  table.records[1].config_file = "Home.conf";
  table.records[2].config_file = "stale.ovpn";  // left from an earlier scan
  // count limits the search to indexes 0 and 1, so the third record must not be found although its
  // name is still in the table.
  table.count = 2;
  EXPECT_EQ(FindConfigByName(table, "office.ovpn"), 0);
  EXPECT_EQ(FindConfigByName(table, "OFFICE.OVPN"), 0);
  EXPECT_EQ(FindConfigByName(table, "home.conf"), 1);
  // Case is the only difference allowed: a name without its extension, with a blank after it or
  // without its first letter matches nothing.
  EXPECT_EQ(FindConfigByName(table, "office"), std::nullopt);
  EXPECT_EQ(FindConfigByName(table, "office.ovpn "), std::nullopt);
  EXPECT_EQ(FindConfigByName(table, "ffice.ovpn"), std::nullopt);
  EXPECT_EQ(FindConfigByName(table, "stale.ovpn"), std::nullopt);
  EXPECT_EQ(FindConfigByName(table, ""), std::nullopt);
}

struct DecideCase {
  RemoteVerb verb;
  bool active;
  bool serviceOnly;
  RemoteDecision expected;
  // Rows that leave out the last two values describe a program that is not ending and a connection
  // that is not starting.
  bool programEnding = false;
  bool starting = false;
};

TEST(DecideRemote, ActsLikeTheMenuAndRefusesWhatItCannotDo) {
  // Connect on an active connection is refused, but Disconnect on an idle one is Done with nothing
  // to do, and Reconnect on an idle one becomes Connect. With serviceOnly, programEnding or
  // starting set, the verbs that change a connection are refused, while Status is still answered.
  // Exit is Done in each of these cases, but takes no action when the program is already ending.
  const DecideCase cases[] = {
      {V::Connect, false, false, {E::Done, A::Connect}},
      {V::Connect, true, false, {E::Refused, A::Nothing}},
      {V::Disconnect, true, false, {E::Done, A::Disconnect}},
      {V::Disconnect, false, false, {E::Done, A::Nothing}},
      {V::Reconnect, true, false, {E::Done, A::Reconnect}},
      {V::Reconnect, false, false, {E::Done, A::Connect}},
      {V::DisconnectAll, false, false, {E::Done, A::DisconnectAll}},
      {V::Status, true, false, {E::Done, A::Nothing}},
      {V::Exit, true, false, {E::Done, A::Exit}},
      {V::Connect, false, true, {E::Refused, A::Nothing}},
      {V::Disconnect, true, true, {E::Refused, A::Nothing}},
      {V::Reconnect, true, true, {E::Refused, A::Nothing}},
      {V::DisconnectAll, false, true, {E::Refused, A::Nothing}},
      {V::Status, false, true, {E::Done, A::Nothing}},
      {V::Exit, false, true, {E::Done, A::Exit}},
      {V::Connect, false, false, {E::Refused, A::Nothing}, true},
      {V::Reconnect, true, false, {E::Refused, A::Nothing}, true},
      {V::Disconnect, true, false, {E::Refused, A::Nothing}, true},
      {V::DisconnectAll, false, false, {E::Refused, A::Nothing}, true},
      {V::Status, true, false, {E::Done, A::Nothing}, true},
      {V::Exit, true, false, {E::Done, A::Nothing}, true},
      // A start still waiting on its question or script may end without a daemon: no stop or restart is
      // taken for it, so none can be left behind for a run that never comes.
      {V::Disconnect, true, false, {E::Refused, A::Nothing}, false, true},
      {V::Reconnect, true, false, {E::Refused, A::Nothing}, false, true},
      {V::DisconnectAll, false, false, {E::Refused, A::Nothing}, false, true},
      {V::Connect, true, false, {E::Refused, A::Nothing}, false, true},
      {V::Status, true, false, {E::Done, A::Nothing}, false, true},
      {V::Exit, true, false, {E::Done, A::Exit}, false, true},
  };
  for (const DecideCase& c : cases) {
    const RemoteDecision decision = DecideRemote(c.verb, c.active, c.serviceOnly, c.programEnding, c.starting);
    const std::string label = EncodeRemoteRequest({c.verb, "x"}) + (c.active ? " active" : " idle") +
                              (c.serviceOnly ? " service-only" : "") + (c.programEnding ? " ending" : "") +
                              (c.starting ? " starting" : "");
    EXPECT_EQ(decision.code, c.expected.code) << label;
    EXPECT_EQ(decision.action, c.expected.action) << label;
  }
}

TEST(RecordHasRun, OnlyWhileAStopCanReachARun) {
  // Disconnected and Suspended have a run only while busy is set; the other five states have one
  // without it.
  const std::tuple<S, bool, bool> cases[] = {
      {S::Disconnected, false, false}, {S::Disconnected, true, true},  {S::Connecting, false, true},
      {S::Connected, false, true},     {S::Reconnecting, false, true}, {S::Disconnecting, false, true},
      {S::Suspending, false, true},    {S::Suspended, false, false},   {S::Suspended, true, true},
  };
  for (const auto& [state, busy, hasRun] : cases) {
    EXPECT_EQ(RecordHasRun(state, busy), hasRun) << StateWord(state) << (busy ? " busy" : "");
  }
}

TEST(ReportedState, AStartInProgressReadsConnecting) {
  // Only Disconnected gives way to a start in progress; Disconnecting and Connected are reported
  // as they are.
  EXPECT_EQ(ReportedState(S::Disconnected, true), S::Connecting);
  EXPECT_EQ(ReportedState(S::Disconnected, false), S::Disconnected);
  EXPECT_EQ(ReportedState(S::Disconnecting, true), S::Disconnecting);
  EXPECT_EQ(ReportedState(S::Connected, true), S::Connected);
}

TEST(StateWord, NamesEveryStateAndNothingElse) {
  const std::pair<S, std::string_view> words[] = {
      {S::Disconnected, "Disconnected"}, {S::Connecting, "Connecting"},       {S::Connected, "Connected"},
      {S::Reconnecting, "Reconnecting"}, {S::Disconnecting, "Disconnecting"}, {S::Suspending, "Suspending"},
      {S::Suspended, "Suspended"},
  };
  for (const auto& [state, word] : words) EXPECT_EQ(StateWord(state), word);
  // 7 and -1 belong to no state and must give an empty word.
  EXPECT_EQ(StateWord(static_cast<S>(7)), "");
  EXPECT_EQ(StateWord(static_cast<S>(-1)), "");
}

TEST(RemoteReply, EveryAnswerOfTheInstanceComesBackAsSent) {
  for (const E code : {E::Done, E::Usage, E::NoSuchConfig, E::Refused}) {
    const auto reply = DecodeRemoteReply(EncodeRemoteReply(code));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->code, code);
    // A reply without a state must stay distinct from one whose state has the value 0, which the
    // loop below sends.
    EXPECT_FALSE(reply->state.has_value());
  }
  for (int value = 0; value < 7; ++value) {
    const auto reply = DecodeRemoteReply(EncodeRemoteReply(E::Done, static_cast<S>(value)));
    ASSERT_TRUE(reply.has_value());
    ASSERT_TRUE(reply->state.has_value());
    EXPECT_EQ(*reply->state, static_cast<S>(value));
  }
}

// A stalled connection's status carries how long nothing came in; only a connected run's can.
TEST(RemoteReply, AStalledConnectionsStatusCarriesItsQuietSeconds) {
  // UINT32_MAX shows that the seconds have a full 32 bits of their own, beside the code and the
  // state.
  for (const std::uint32_t seconds : {10u, 3600u, UINT32_MAX}) {
    const auto reply = DecodeRemoteReply(EncodeRemoteReply(E::Done, S::Connected, seconds));
    ASSERT_TRUE(reply.has_value()) << seconds;
    EXPECT_EQ(reply->state, S::Connected);
    EXPECT_EQ(reply->stalledSeconds, seconds);
  }
  const auto fine = DecodeRemoteReply(EncodeRemoteReply(E::Done, S::Connected));
  ASSERT_TRUE(fine.has_value());
  EXPECT_EQ(fine->stalledSeconds, 0u);
  // Another state drops the seconds when it is sent, and a result that carries them anyway is no answer.
  const auto connecting = DecodeRemoteReply(EncodeRemoteReply(E::Done, S::Connecting, 30));
  ASSERT_TRUE(connecting.has_value());
  EXPECT_EQ(connecting->stalledSeconds, 0u);
  // The encoder drops such seconds itself, so these numbers are put together by hand, with 30 in
  // the upper 32 bits. They are refused because the state is not Connected, the code is not Done,
  // or there is no state at all.
  const std::uint64_t forged[] = {
      std::uint64_t{30} << 32 | EncodeRemoteReply(E::Done, S::Reconnecting),
      std::uint64_t{30} << 32 | EncodeRemoteReply(E::Refused, S::Connected),
      std::uint64_t{30} << 32 | EncodeRemoteReply(E::Done),
  };
  for (const std::uint64_t result : forged) EXPECT_FALSE(DecodeRemoteReply(result).has_value()) << std::hex << result;
}

// What a window that is not the instance (or an instance that does not know the request) returns.
TEST(RemoteReply, ResultsWithoutTheMarkOrWithUnknownFieldsAreNoAnswer) {
  const std::uint32_t done = EncodeRemoteReply(E::Done);
  // The masks take a good reply apart. 0x00FFFFFF clears the top byte and with it the mark, and
  // 0x00010000 sets a bit in the byte below. Clearing the lowest byte and adding 3, 5 or 0xFF
  // gives a code that is no answer of the instance, and 8u << 8 puts an unknown value in the byte
  // above the code. The last row carries one quiet second without a connected state.
  const std::uint64_t results[] = {
      0,
      1,
      done & 0x00FFFFFF,
      done | 0x00010000,
      (done & ~0xFFu) | 3,
      (done & ~0xFFu) | 5,
      (done & ~0xFFu) | 0xFF,
      done | 8u << 8,
      std::uint64_t{1} << 32 | done,
  };
  for (const std::uint64_t result : results) EXPECT_FALSE(DecodeRemoteReply(result).has_value()) << std::hex << result;
}

TEST(RemoteCommand, StatsAreBothCountersInDecimal) {
  EXPECT_EQ(EncodeStatsReply(0, 0), "0 0");
  // The largest unsigned 64-bit value has to come out in full, neither cut nor negative, with one
  // blank before the second counter.
  EXPECT_EQ(EncodeStatsReply(UINT64_MAX, 12), "18446744073709551615 12");
}

}  // namespace
}  // namespace corvix
