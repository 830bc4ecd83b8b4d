// A connection whose tunnel stops answering, played by the stand-in's counters: nothing received while bytes
// go out. The state line, --command status, the tooltip, the tray icon and a balloon say so until a byte comes
// in again; a run without a channel is never stalled, and stall_seconds 0 turns the check off.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "command_caller.h"
#include "e2e_fixture.h"
#include "tray_area.h"

namespace e2e {
namespace {

constexpr const char* kStalledState = "Current State: Connected, nothing received for ";
constexpr const char* kConnectedState = "Current State: Connected";
constexpr const char* kTipTitle = "CorVix GUI ";
constexpr const char* kRecoverFlag = "recover.flag";

// Today's daemon with its channel: up, then nothing received (its counters report 40000 bytes sent and none
// received every two seconds) until the scenario writes the flag into the configuration folder.
std::string StallingConfig() {
  return std::string("client\n#fake management\n") + kTodaysVersionScript + kConnectedScript +
         "#fake traffic 0 40000\n#fake waitfor " + kRecoverFlag + " 90000\n#fake traffic 150000 40000\n#fake wait\n";
}

// The same without an end: nothing is received for as long as the run lasts.
std::string StalledConfig() {
  return std::string("client\n#fake management\n") + kTodaysVersionScript + kConnectedScript +
         "#fake traffic 0 40000\n#fake wait\n";
}

std::string FineConfig() {
  return std::string("client\n#fake management\n") + kTodaysVersionScript + kConnectedScript + "#fake wait\n";
}

// The daemon never asks for a channel: the run has none.
std::string ChannelLessConfig() {
  return std::string("client\n") + kTodaysVersionScript + kConnectedScript + "#fake wait\n";
}

// N of "... nothing received [from the server] for N s"; -1 without it.
long QuietSeconds(const std::string& text) {
  constexpr std::string_view kMarker = " for ";
  const std::size_t at = text.find("nothing received");
  const std::size_t number = at == std::string::npos ? at : text.find(kMarker, at);
  return number == std::string::npos ? -1 : std::strtol(text.c_str() + number + kMarker.size(), nullptr, 10);
}

// The tip's line that begins with `prefix`; empty when there is none.
std::string TipLine(const std::string& tip, const std::string& prefix) {
  for (const std::string& line : SplitAtLineFeeds(tip)) {
    if (StartsWith(line, prefix)) return line;
  }
  return {};
}

class StallTest : public E2eTest {
 protected:
  std::string Status(const std::string& file) const {
    return RunCommand(install_.ProgramPath(), "status " + file).output;
  }

  // "RECEIVED SENT" of --command stats.
  std::optional<std::pair<unsigned long long, unsigned long long>> Stats(const std::string& file) const {
    const CallerResult result = RunCommand(install_.ProgramPath(), "stats " + file);
    unsigned long long received = 0;
    unsigned long long sent = 0;
    const std::string format = file + " %llu %llu";
    if (result.exitCode != 0u || sscanf(result.output.c_str(), format.c_str(), &received, &sent) != 2) {
      return std::nullopt;
    }
    return std::make_pair(received, sent);
  }

  std::string Tip() const { return TrayTipStartingWith(kTipTitle).value_or(""); }
};

TEST_F(StallTest, AStalledConnectionBesideAFineOneAndOneWithoutAChannel) {
  ResetSettings({{"enable_auto_connect", "0"}, {"stall_seconds", "10"}});
  install_.WriteConfig("a.ovpn", StallingConfig());
  install_.WriteConfig("b.ovpn", FineConfig());
  install_.WriteConfig("c.ovpn", ChannelLessConfig());
  install_.WriteConfig("d.ovpn", StalledConfig());
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  // The run without a channel first: by the time the others stall it has been up for longer.
  const StatusWindow c = ConnectAndWait(2, "c");
  const StatusWindow b = ConnectAndWait(1, "b");
  const StatusWindow d = ConnectAndWait(3, "d");
  const StatusWindow a = ConnectAndWait(0, "a");
  ASSERT_TRUE(WaitUntil([&] { return StartsWith(a.StateLine(), kStalledState); }, 30s))
      << a.StateLine() << "; " << ErrorSummary();
  EXPECT_GE(QuietSeconds(a.StateLine()), 10) << a.StateLine();

  // The status keeps its first two words, for scripts that read them.
  const std::string status = Status("a.ovpn");
  EXPECT_TRUE(StartsWith(status, "a.ovpn Connected, nothing received for ")) << status;
  EXPECT_GE(QuietSeconds(status), 10) << status;
  EXPECT_EQ(Status("b.ovpn"), "b.ovpn Connected\r\n");
  EXPECT_EQ(Status("c.ovpn"), "c.ovpn Connected\r\n");
  EXPECT_EQ(b.StateLine(), kConnectedState);
  EXPECT_EQ(c.StateLine(), kConnectedState);

  // One balloon says so (after the balloons of the connections, which the taskbar shows one at a time).
  std::string balloon;
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (const std::string& tip : TrayTips()) {
          if (StartsWith(tip, "a: nothing received from the server for ")) balloon = tip;
        }
        return !balloon.empty();
      },
      40s))
      << ErrorSummary();
  EXPECT_GE(QuietSeconds(balloon), 10) << balloon;

  // The tooltip tells which connection it is; the icon stays green while another one is fine.
  std::string tip;
  EXPECT_TRUE(WaitUntil([&] {
    tip = Tip();
    return QuietSeconds(TipLine(tip, "a: ")) >= 10;
  })) << tip;
  EXPECT_EQ(TipLine(tip, "b: ").find("nothing"), std::string::npos) << tip;
  EXPECT_EQ(ShownTrayLook(), TrayLook::Connected) << Describe(ShownTrayLook());

  // The state line counts on while nothing comes in.
  const long shown = QuietSeconds(a.StateLine());
  EXPECT_TRUE(WaitUntil([&] { return QuietSeconds(a.StateLine()) > shown; })) << a.StateLine();

  // With b and c gone no connection is fine: the icon bears the warning mark.
  ASSERT_TRUE(Command(401));
  ASSERT_TRUE(Command(402));
  EXPECT_TRUE(WaitUntil([&] { return ShownTrayLook() == TrayLook::Stalled; })) << Describe(ShownTrayLook());
  EXPECT_EQ(a.StateLine().rfind(kStalledState, 0), 0u) << a.StateLine();

  // A stalled run that stops while its readings still come: the stop's words, not the stall's, and the run is
  // gone from the tooltip. The other one stays stalled.
  ASSERT_TRUE(StartsWith(d.StateLine(), kStalledState)) << d.StateLine();
  ASSERT_TRUE(Command(403));
  EXPECT_TRUE(WaitUntil([&] { return !d.Exists() || !StartsWith(d.StateLine(), kStalledState); })) << d.StateLine();
  EXPECT_TRUE(WaitUntil([&] { return Status("d.ovpn") == "d.ovpn Disconnected\r\n"; })) << Status("d.ovpn");
  EXPECT_TRUE(WaitUntil([&] { return TipLine(Tip(), "d: ").empty(); })) << Tip();
  EXPECT_EQ(ShownTrayLook(), TrayLook::Stalled) << Describe(ShownTrayLook());

  // A byte received ends it everywhere.
  WriteWholeFile(install_.ConfigFolder() + "\\" + kRecoverFlag, "");
  EXPECT_TRUE(a.WaitForStateLine(kConnectedState)) << a.StateLine();
  EXPECT_EQ(Status("a.ovpn"), "a.ovpn Connected\r\n");
  EXPECT_TRUE(WaitUntil([&] { return ShownTrayLook() == TrayLook::Connected; })) << Describe(ShownTrayLook());
  EXPECT_TRUE(WaitUntil([&] {
    tip = Tip();
    return !TipLine(tip, "a: ").empty() && tip.find("nothing received") == std::string::npos;
  })) << tip;
}

// stall_seconds 0 on the command line turns the check off, whatever the settings key says.
TEST_F(StallTest, ZeroTurnsTheCheckOff) {
  ResetSettings({{"enable_auto_connect", "0"}, {"stall_seconds", "10"}});
  install_.WriteConfig("a.ovpn", StallingConfig());
  ASSERT_TRUE(LaunchAndWaitForMainWindow("--stall_seconds 0"));
  const StatusWindow a = ConnectAndWait(0, "a");
  std::optional<std::pair<unsigned long long, unsigned long long>> first;
  ASSERT_TRUE(WaitUntil([&] { return (first = Stats("a.ovpn")).has_value() && first->second > 0; })) << ErrorSummary();
  // Seven reports with bytes sent and none received: fourteen seconds, past the ten of the settings key.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto now = Stats("a.ovpn");
        return now && now->first == first->first && now->second >= first->second + 7 * 40000;
      },
      40s))
      << ErrorSummary();
  EXPECT_EQ(a.StateLine(), kConnectedState);
  EXPECT_EQ(Status("a.ovpn"), "a.ovpn Connected\r\n");
  const std::string tip = Tip();
  EXPECT_FALSE(TipLine(tip, "a: ").empty()) << tip;
  EXPECT_EQ(tip.find("nothing received"), std::string::npos) << tip;
  EXPECT_EQ(ShownTrayLook(), TrayLook::Connected) << Describe(ShownTrayLook());
}

}  // namespace
}  // namespace e2e
