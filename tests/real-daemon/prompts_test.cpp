// The real daemon's prompts: a private key's pass phrase and a server's user name and password, answered right,
// answered wrong and asked again, and abandoned (Cancel, Exit) without leaving a daemon waiting.
#include <string>

#include "real_daemon_fixture.h"

namespace e2e {
namespace {

constexpr const char* kExitQuestion =
    "There are still active connections that will be closed if you exit CorVix "
    "GUI.\n\nAre you sure you want to "
    "exit?";

class RealPromptTest : public RealDaemonTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealDaemonTest::SetUp());
    ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "3"}});
  }

  // Neither the typed secrets nor the prompts reach the log file.
  void ExpectNoSecretLogged(const std::string& name, const std::vector<std::wstring>& secrets) {
    const std::string log = install_.LogBytes(name);
    for (const std::wstring& secret : secrets) {
      EXPECT_EQ(log.find(std::string(secret.begin(), secret.end())), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("Enter "), std::string::npos) << log;
  }
};

// The same prompts, whether the daemon asks on its standard input or over its management channel.
class RealPromptModeTest : public RealPromptTest, public StartModeParam {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealPromptTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(StartThrough(GetParam()));
  }
};

TEST_P(RealPromptModeTest, PassPhraseRightThenWrongFollowedByRight) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Certificate, ClientKey::Encrypted));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  ASSERT_NO_FATAL_FAILURE(AnswerPassphrase(Passphrase()));
  StatusWindow status = WaitForConnected("a");
  ASSERT_NO_FATAL_FAILURE(Disconnect(status));

  // The daemon refuses the wrong one and ends; the program asks afresh, and the right one connects.
  ASSERT_TRUE(Command(300));
  ASSERT_NO_FATAL_FAILURE(AnswerPassphrase(L"not the phrase"));
  ASSERT_NO_FATAL_FAILURE(AnswerPassphrase(Passphrase()));
  status = WaitForConnected("a");
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  ExpectNoSecretLogged("a", {Passphrase(), L"not the phrase"});
}

TEST_P(RealPromptModeTest, UserNameAndPasswordRightThenRefusedFollowedByRight) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Password));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(UserName(), Password()));
  StatusWindow status = WaitForConnected("a");
  ASSERT_NO_FATAL_FAILURE(Disconnect(status));

  // The server refuses; the program asks afresh, and the right answer connects.
  ASSERT_TRUE(Command(300));
  ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(UserName(), L"wrong password"));
  ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(UserName(), Password()));
  status = WaitForConnected("a");
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  ExpectNoSecretLogged("a", {Password(), L"wrong password"});
}

// How the user leaves a prompt unanswered.
enum class Abandon { Cancel, Disconnect, Exit };

// A prompt abandoned by Cancel, Disconnect or Exit: the daemon waiting on it is released and ends.
struct AbandonCase {
  const char* name;
  Server server;
  ClientKey key;
  const char* caption;
  Abandon how;
};

class RealAbandonedPromptTest : public RealPromptTest, public ::testing::WithParamInterface<AbandonCase> {};

TEST_P(RealAbandonedPromptTest, LeavesNoDaemonRunning) {
  const AbandonCase& scenario = GetParam();
  install_.WriteConfig("a.ovpn", ClientConfig(scenario.server, scenario.key));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  const PromptDialog dialog = WaitForDialog(scenario.caption);
  ASSERT_TRUE(dialog.Exists());
  // The daemon is waiting at its prompt.
  ASSERT_EQ(CountDaemonsUnder(install_.Folder()), 1);

  if (scenario.how == Abandon::Exit) {
    ASSERT_TRUE(Command(223));
    AnswerBox("Exit OpenVPN", kExitQuestion, IDYES);
    const auto exitCode = program_->WaitForExit();
    ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
    EXPECT_EQ(*exitCode, 0u);
  } else {
    ASSERT_TRUE(scenario.how == Abandon::Cancel ? dialog.Click(IDCANCEL) : Command(400));
    EXPECT_TRUE(dialog.WaitUntilGone());
    EXPECT_TRUE(WaitUntil([&] { return !FindProcessWindow(program_->Id(), "#32770", "CorVix Connection (a)"); }))
        << ErrorSummary();
    const auto box = boxes_.WaitForBox(1s);
    EXPECT_FALSE(box.has_value()) << Describe(*box);
    EXPECT_TRUE(program_->Running());
  }
  EXPECT_TRUE(WaitForNoDaemon()) << CountDaemonsUnder(install_.Folder()) << " daemons still run";
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, RealAbandonedPromptTest,
    ::testing::Values(
        AbandonCase{"PassPhraseCancel", Server::Certificate, ClientKey::Encrypted, kPassphraseCaption, Abandon::Cancel},
        AbandonCase{"PassPhraseDisconnect", Server::Certificate, ClientKey::Encrypted, kPassphraseCaption,
                    Abandon::Disconnect},
        AbandonCase{"PassPhraseExit", Server::Certificate, ClientKey::Encrypted, kPassphraseCaption, Abandon::Exit},
        AbandonCase{"UserAuthCancel", Server::Password, ClientKey::Plain, kUserAuthCaption, Abandon::Cancel},
        AbandonCase{"UserAuthDisconnect", Server::Password, ClientKey::Plain, kUserAuthCaption, Abandon::Disconnect},
        AbandonCase{"UserAuthExit", Server::Password, ClientKey::Plain, kUserAuthCaption, Abandon::Exit}),
    [](const ::testing::TestParamInfo<AbandonCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(StartModes, RealPromptModeTest, kBothStartModes, StartModeTestName);

}  // namespace
}  // namespace e2e
