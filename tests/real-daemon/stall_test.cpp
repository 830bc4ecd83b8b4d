// A server that stops answering, against the real daemon: the tier freezes its server (it neither reads nor
// answers, as behind a firewall that started dropping), the connection says within seconds that nothing comes
// in, and says Connected again as soon as the server answers. The daemon's own time-out is not reached: the
// same daemon runs throughout, without a restart.
#include <string>

#include "command_caller.h"
#include "real_daemon_fixture.h"
#include "tray_area.h"

namespace e2e {
namespace {

constexpr const char* kStalledState = "Current State: Connected, nothing received for ";
constexpr const char* kConnectedState = "Current State: Connected";

class RealStallTest : public RealDaemonTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealDaemonTest::SetUp());
    ResetSettings({{"enable_auto_connect", "0"}, {"stall_seconds", "10"}});
  }

  void TearDown() override {
    // A scenario that failed while the server was frozen lets it go for the next one.
    if (frozen_) RequestServer("thaw", Server::Stall);
    RealDaemonTest::TearDown();
  }

  std::string Status() const { return RunCommand(install_.ProgramPath(), "status a.ovpn").output; }

  bool frozen_ = false;
};

TEST_F(RealStallTest, AServerThatStopsAnsweringMakesTheConnectionStalledUntilItAnswersAgain) {
  // The client pings every two seconds as well: bytes go out while nothing comes in.
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Stall, ClientKey::Plain, "ping 2\n"));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  const StatusWindow status = WaitForConnected("a");
  const corvix::win::UniqueHandle daemon = HoldTheDaemon();
  ASSERT_TRUE(WaitUntil([&] { return !status.TrafficLine().empty(); }, kHandshakeDeadline)) << ErrorSummary();

  ASSERT_TRUE(RequestServer("freeze", Server::Stall));
  frozen_ = true;
  ASSERT_TRUE(WaitUntil([&] { return StartsWith(status.StateLine(), kStalledState); }, 15s))
      << status.StateLine() << "; " << ErrorSummary();
  const std::string stalled = Status();
  EXPECT_TRUE(StartsWith(stalled, "a.ovpn Connected, nothing received for ")) << stalled;
  const std::string tip = TrayTipStartingWith("CorVix GUI ").value_or("");
  EXPECT_NE(tip.find("\na: "), std::string::npos) << tip;
  EXPECT_NE(tip.find("nothing received for "), std::string::npos) << tip;
  EXPECT_EQ(ShownTrayLook(), TrayLook::Stalled) << Describe(ShownTrayLook());

  ASSERT_TRUE(RequestServer("thaw", Server::Stall));
  frozen_ = false;
  EXPECT_TRUE(status.WaitForStateLine(kConnectedState, 5s)) << status.StateLine();
  EXPECT_EQ(Status(), "a.ovpn Connected\r\n");
  EXPECT_EQ(ShownTrayLook(), TrayLook::Connected) << Describe(ShownTrayLook());
  EXPECT_TRUE(StillRuns(daemon)) << "the daemon ended";
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  const std::string log = install_.LogBytes("a");
  EXPECT_EQ(log.find("SIGUSR1"), std::string::npos) << "the daemon restarted itself:\n" << log;
  ASSERT_NO_FATAL_FAILURE(Disconnect(status));
}

}  // namespace
}  // namespace e2e
