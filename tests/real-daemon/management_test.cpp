// The daemon's management channel against the real daemon: what a connection carries grows while it is up
// (in --command stats and in its window), a server's text question while it holds the sign-in pending is
// answered over the channel (also at the daemon's own verbosity), and neither Disconnect nor Exit leaves a
// daemon or a socket of the channel.
#include <winsock2.h>
#include <iphlpapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_caller.h"
#include "real_daemon_fixture.h"

namespace e2e {
namespace {

constexpr const wchar_t* kTextQuestionUser = L"crtext";
constexpr const wchar_t* kTextQuestion = L"Enter the code from your phone";

class RealManagementTest : public RealDaemonTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealDaemonTest::SetUp());
    ResetSettings({{"enable_auto_connect", "0"}});
  }

  std::optional<std::pair<unsigned long long, unsigned long long>> Stats() const {
    const CallerResult result = RunCommand(install_.ProgramPath(), "stats a.ovpn");
    unsigned long long received = 0;
    unsigned long long sent = 0;
    if (result.exitCode != 0u || sscanf(result.output.c_str(), "a.ovpn %llu %llu", &received, &sent) != 2) {
      return std::nullopt;
    }
    return std::make_pair(received, sent);
  }

  // The channel's port, from the daemon's line in the connection's log.
  unsigned short ChannelPort() const {
    const std::string log = install_.LogBytes("a");
    const std::string marker = "MANAGEMENT: TCP Socket listening on [AF_INET]127.0.0.1:";
    const std::size_t at = log.find(marker);
    return at == std::string::npos ? 0 : static_cast<unsigned short>(atoi(log.c_str() + at + marker.size()));
  }

  // TCP endpoints on `port` that are still open (a listener, or either end of a connection).
  static int OpenSocketsOn(unsigned short port) {
    ULONG size = 0;
    GetTcpTable(nullptr, &size, FALSE);
    std::vector<unsigned char> buffer(size + 4096);
    size = static_cast<ULONG>(buffer.size());
    if (GetTcpTable(reinterpret_cast<MIB_TCPTABLE*>(buffer.data()), &size, FALSE) != NO_ERROR) return -1;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE*>(buffer.data());
    int open = 0;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_TCPROW& row = table->table[i];
      const bool ours =
          ntohs(static_cast<u_short>(row.dwLocalPort)) == port || ntohs(static_cast<u_short>(row.dwRemotePort)) == port;
      if (ours && row.dwState != MIB_TCP_STATE_TIME_WAIT && row.dwState != MIB_TCP_STATE_CLOSED) ++open;
    }
    return open;
  }
};

// With the daemon started by the service, its management channel is the whole conversation.
class RealManagementModeTest : public RealManagementTest, public StartModeParam {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealManagementTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(StartThrough(GetParam()));
  }
};

TEST_P(RealManagementModeTest, TrafficGrowsWhileUpAndDisconnectLeavesNoSocket) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Certificate));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  EXPECT_EQ(Stats(), std::make_pair(0ull, 0ull));
  ASSERT_TRUE(Command(300));
  const StatusWindow status = WaitForConnected("a");
  const unsigned short port = ChannelPort();
  ASSERT_NE(port, 0) << "the daemon did not say it listens for the channel";
  EXPECT_GE(OpenSocketsOn(port), 2) << "the listener and the program's connection";
  // The tunnel's keep-alive pings every two seconds: the totals grow while the connection is up.
  std::optional<std::pair<unsigned long long, unsigned long long>> first;
  ASSERT_TRUE(WaitUntil([&] {
    first = Stats();
    return first && first->first > 0 && first->second > 0;
  })) << ErrorSummary();
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto later = Stats();
        return later && later->first > first->first && later->second > first->second;
      },
      kHandshakeDeadline));
  EXPECT_EQ(status.TrafficLine().rfind("Received: ", 0), 0u) << status.TrafficLine();
  EXPECT_EQ(install_.LogBytes("a").find("Enter Management Password"), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(Disconnect(status));
  EXPECT_TRUE(WaitUntil([&] { return OpenSocketsOn(port) == 0; })) << OpenSocketsOn(port) << " sockets left";
  EXPECT_EQ(Stats(), std::make_pair(0ull, 0ull));
}

TEST_F(RealManagementTest, ExitWithTheChannelOpenLeavesNoDaemonAndNoSocket) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Certificate));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  WaitForConnected("a");
  const unsigned short port = ChannelPort();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(WaitUntil([&] { return Stats() && Stats()->first > 0; })) << ErrorSummary();
  ASSERT_TRUE(Command(223));
  const auto confirm = boxes_.WaitForBox();  // connections are active: the program asks first
  ASSERT_TRUE(confirm.has_value()) << ErrorSummary();
  ASSERT_TRUE(MessageBoxWatcher::Press(*confirm, IDYES));
  EXPECT_TRUE(program_->WaitForExit().has_value());
  EXPECT_TRUE(WaitForNoDaemon());
  EXPECT_TRUE(WaitUntil([&] { return OpenSocketsOn(port) == 0; })) << OpenSocketsOn(port) << " sockets left";
}

// The server holds the sign-in pending and asks a question the client's channel reports; the answer goes
// back over the channel and the server lets the client in.
TEST_P(RealManagementModeTest, ATextQuestionWhileTheSignInIsPendingIsAnswered) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Signin));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(kTextQuestionUser, Password()));
  const PromptDialog question = WaitForDialog(kQuestionCaption);
  ASSERT_TRUE(question.Exists()) << ErrorSummary();
  EXPECT_EQ(question.Text(kQuestionText), kTextQuestion);
  EXPECT_EQ(question.Style(kQuestionEdit) & ES_PASSWORD, 0) << "the server asks for the answer as typed";
  ASSERT_TRUE(question.SetText(kQuestionEdit, Code()));
  ASSERT_TRUE(question.Click(IDOK));
  EXPECT_TRUE(question.WaitUntilGone());
  const StatusWindow status = WaitForConnected("a");
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  ASSERT_NO_FATAL_FAILURE(Disconnect(status));
}

// At the daemon's own verbosity (verb 1) nothing says that the channel listens, and nothing of the server's
// question is printed: the channel opens all the same, the question is asked and answered over it, and
// --command stats gives the run's totals.
TEST_F(RealManagementTest, AtVerb1ATextQuestionIsAnsweredAndTrafficCounted) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Signin, ClientKey::Plain, "verb 1\n"));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(kTextQuestionUser, Password()));
  const PromptDialog question = WaitForDialog(kQuestionCaption);
  ASSERT_TRUE(question.Exists()) << ErrorSummary();
  EXPECT_EQ(question.Text(kQuestionText), kTextQuestion);
  ASSERT_TRUE(question.SetText(kQuestionEdit, Code()));
  ASSERT_TRUE(question.Click(IDOK));
  EXPECT_TRUE(question.WaitUntilGone());
  const StatusWindow status = WaitForConnected("a");
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto stats = Stats();
        return stats && stats->first > 0 && stats->second > 0;
      },
      kHandshakeDeadline))
      << ErrorSummary();
  EXPECT_EQ(ChannelPort(), 0) << "the daemon said that it listens, which it does only from verb 3";
  ASSERT_NO_FATAL_FAILURE(Disconnect(status));
}

INSTANTIATE_TEST_SUITE_P(StartModes, RealManagementModeTest, kBothStartModes, StartModeTestName);

}  // namespace
}  // namespace e2e
