// "--command" against the real daemon: a script connects, watches the state, disconnects and ends the program.
#include <string>

#include "command_caller.h"
#include "real_daemon_fixture.h"

namespace e2e {
namespace {

constexpr const char* kHardStop = "SIGTERM[hard,] received, process exiting";

class RealCommandTest : public RealDaemonTest {
 protected:
  CallerResult Run(const std::string& arguments) const { return RunCommand(install_.ProgramPath(), arguments); }

  // Each poll runs a new "status" command and compares its whole output: for "a.ovpn" and
  // "Connected" just "a.ovpn Connected\r\n" with exit code 0 passes. Another state or a failed
  // call means another try until the deadline.
  bool WaitForStatus(const std::string& name, const std::string& word, Milliseconds deadline) const {
    return WaitUntil(
        [&] {
          const CallerResult result = Run("status " + name);
          return result.exitCode == 0u && result.output == name + " " + word + "\r\n";
        },
        deadline);
  }
};

TEST_F(RealCommandTest, ConnectStatusDisconnectAndExit) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Certificate));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const CallerResult connect = Run("connect a.ovpn");
  ASSERT_EQ(connect.exitCode, 0u) << connect.output << ErrorSummary();
  // Exit code 0 from connect is not taken as proof of a connection, so the state is polled
  // separately, with the handshake's deadline.
  ASSERT_TRUE(WaitForStatus("a.ovpn", "Connected", kHandshakeDeadline))
      << Run("status a.ovpn").output << ErrorSummary() << "\n"
      << install_.LogBytes("a");
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  // Connecting a configuration that is already connected must be refused with exit code 4.
  EXPECT_EQ(Run("connect a.ovpn").exitCode, 4u);

  const CallerResult disconnect = Run("disconnect a.ovpn");
  EXPECT_EQ(disconnect.exitCode, 0u) << disconnect.output;
  // Waited for before the log is read below, because the daemon writes its closing line as it
  // exits.
  EXPECT_TRUE(WaitForNoDaemon());
  EXPECT_TRUE(WaitForStatus("a.ovpn", "Disconnected", kDeadline));
  // Stopped through its own exit event, not killed.
  EXPECT_NE(install_.LogBytes("a").find(kHardStop), std::string::npos) << install_.LogBytes("a");

  const CallerResult exit = Run("exit");
  EXPECT_EQ(exit.exitCode, 0u) << exit.output;
  // Checked without waiting: the program must already have ended when the exit command returns.
  EXPECT_FALSE(program_->Running());
  EXPECT_TRUE(boxes_.History().empty());
}

}  // namespace
}  // namespace e2e
