// Connections made by the real daemon to a real server: up and down, two at once, the version probe, and a server that
// goes away and comes back, each with the daemon started by the program and by the daemon's interactive service; and
// the service's absence, in which the program starts the daemon itself.
#include <string>
#include <vector>

#include "real_daemon_fixture.h"

namespace e2e {
namespace {

constexpr const char* kHardStop = "SIGTERM[hard,] received, process exiting";

int CountLinesWith(const std::string& text, const std::string& part) {
  int count = 0;
  for (const std::string& line : NonEmptyLines(text)) count += line.find(part) != std::string::npos;
  return count;
}

class RealConnectionTest : public RealDaemonTest {
 protected:
  StatusWindow ConnectToServer(unsigned index, const std::string& name) {
    const StatusWindow status = Connect(index, name);
    EXPECT_TRUE(status.Exists()) << "no status window for " << name << "; " << ErrorSummary();
    EXPECT_TRUE(status.WaitForStateLine("Current State: Connected", kHandshakeDeadline))
        << name << ": " << status.StateLine() << "; " << ErrorSummary() << "\n"
        << status.LogText();
    return status;
  }
};

class RealConnectionModeTest : public RealConnectionTest, public StartModeParam {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealConnectionTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(StartThrough(GetParam()));
  }
};

TEST_P(RealConnectionModeTest, ConnectsAndDisconnects) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Certificate));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectToServer(0, "a");
  ASSERT_TRUE(status.Exists());
  const std::vector<DWORD> daemons = DaemonIdsUnder(install_.Folder());
  ASSERT_EQ(daemons.size(), 1u);
  EXPECT_EQ(ParentNameOf(daemons.front()), DaemonParentName(GetParam()));
  // The daemon's lines reach the window and the log file, the tunnel's being up once.
  EXPECT_EQ(CountLinesWith(status.LogText(), kConnectedMarker), 1) << status.LogText();
  EXPECT_EQ(CountLinesWith(install_.LogBytes("a"), kConnectedMarker), 1) << install_.LogBytes("a");

  ASSERT_TRUE(Command(400));
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  EXPECT_TRUE(WaitForNoDaemon());
  // Stopped through its own exit event, not killed.
  EXPECT_EQ(CountLinesWith(install_.LogBytes("a"), kHardStop), 1) << install_.LogBytes("a");
  const auto box = boxes_.WaitForBox(1s);
  EXPECT_FALSE(box.has_value()) << Describe(*box);
  EXPECT_TRUE(program_->Running());
}

// "OpenVPN 2.6.22 x86_64-w64-mingw32 ...": a daemon of today. It is started with its own exit event and a tunnel counts
// as up at "Initialization Sequence Completed" (it never prints the ARP flush line).
TEST_F(RealConnectionTest, VersionProbeTakesTheDaemonOfTodayAsCurrent) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Certificate));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
  // The probe's daemon has ended by the time the window exists.
  EXPECT_TRUE(WaitForNoDaemon());

  const StatusWindow status = ConnectToServer(0, "a");
  ASSERT_TRUE(status.Exists());
  const std::string log = install_.LogBytes("a");
  EXPECT_EQ(CountLinesWith(log, "OpenVPN 2.6.22 x86_64-w64-mingw32"), 1) << log;
  EXPECT_EQ(CountLinesWith(log, "Successful ARP Flush"), 0) << log;
  EXPECT_EQ(CountLinesWith(log, kConnectedMarker), 1) << log;

  ASSERT_TRUE(status.Click(kDisconnectButton));
  EXPECT_TRUE(WaitForNoDaemon());
  // The run is over (every line read and logged) once its window has gone.
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  EXPECT_EQ(CountLinesWith(install_.LogBytes("a"), kHardStop), 1) << install_.LogBytes("a");
}

TEST_P(RealConnectionModeTest, TwoConnectionsAtOnceAndExitWithBothUp) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Certificate));
  install_.WriteConfig("b.ovpn", ClientConfig(Server::Certificate));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  ASSERT_TRUE(Command(301));
  const StatusWindow first = WaitForStatusWindow("a");
  const StatusWindow second = WaitForStatusWindow("b");
  ASSERT_TRUE(first.Exists() && second.Exists()) << ErrorSummary();
  EXPECT_NE(first.Handle(), second.Handle());
  EXPECT_TRUE(first.WaitForStateLine("Current State: Connected", kHandshakeDeadline)) << first.LogText();
  EXPECT_TRUE(second.WaitForStateLine("Current State: Connected", kHandshakeDeadline)) << second.LogText();
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 2);

  // One goes down, the other stays up.
  ASSERT_TRUE(Command(400));
  EXPECT_TRUE(WaitUntil([&] { return !first.Exists() && CountDaemonsUnder(install_.Folder()) == 1; }))
      << ErrorSummary();
  EXPECT_EQ(second.StateLine(), "Current State: Connected");
  ASSERT_TRUE(Command(300));
  const StatusWindow again = WaitForStatusWindow("a");
  EXPECT_TRUE(again.WaitForStateLine("Current State: Connected", kHandshakeDeadline)) << again.LogText();

  ASSERT_TRUE(Command(223));
  AnswerBox("Exit OpenVPN",
            "There are still active connections that will be closed if you "
            "exit CorVix GUI.\n\nAre you sure you "
            "want to exit?",
            IDYES);
  const auto exitCode = program_->WaitForExit();
  ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
  EXPECT_EQ(*exitCode, 0u);
  EXPECT_TRUE(WaitForNoDaemon());
}

// The server ends (telling its clients so) and later starts again: the same daemon run goes through Reconnecting back
// to Connected, without a message.
TEST_P(RealConnectionModeTest, ServerStoppedThenStartedAgainReconnects) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Restartable));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectToServer(0, "a");
  ASSERT_TRUE(status.Exists());

  ASSERT_TRUE(RequestServer("stop", Server::Restartable));
  EXPECT_TRUE(status.WaitForStateLine("Current State: Reconnecting", kHandshakeDeadline)) << status.StateLine() << "\n"
                                                                                          << status.LogText();
  ASSERT_TRUE(RequestServer("start", Server::Restartable));
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected", 2 * kHandshakeDeadline)) << status.StateLine() << "\n"
                                                                                           << status.LogText();
  const std::string log = install_.LogBytes("a");
  EXPECT_EQ(CountLinesWith(log, kConnectedMarker), 2) << log;
  EXPECT_GE(CountLinesWith(log, "SIGUSR1[soft,"), 1) << log;
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
}

INSTANTIATE_TEST_SUITE_P(StartModes, RealConnectionModeTest, kBothStartModes, StartModeTestName);

// The default: through the service when its pipe answers, otherwise as the program always did.
struct AutoCase {
  const char* name;
  bool serviceRuns;
  StartMode expected;
};

class RealAutoStartTest : public RealConnectionTest, public ::testing::WithParamInterface<AutoCase> {};

TEST_P(RealAutoStartTest, TakesTheServiceWhenItAnswersAndStartsTheDaemonItselfOtherwise) {
  SetSetting("daemon_start", "auto");
  if (GetParam().serviceRuns) ASSERT_NO_FATAL_FAILURE(StartService());
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Certificate));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectToServer(0, "a");
  ASSERT_TRUE(status.Exists());
  const std::vector<DWORD> daemons = DaemonIdsUnder(install_.Folder());
  ASSERT_EQ(daemons.size(), 1u);
  EXPECT_EQ(ParentNameOf(daemons.front()), DaemonParentName(GetParam().expected));
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
  ASSERT_NO_FATAL_FAILURE(Disconnect(status));
}

INSTANTIATE_TEST_SUITE_P(Service, RealAutoStartTest,
                         ::testing::Values(AutoCase{"Running", true, StartMode::Service},
                                           AutoCase{"Stopped", false, StartMode::Direct}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
