// Sign-in against the real daemon at its limits: a wrong password the configuration carries itself is refused
// only as often as the attempts allow, the answer to a server's text question that the daemon repeats in its
// output never reaches the log or the window, and a sign-in page as long as a server can push opens whole.
#include <string>

#include "real_daemon_fixture.h"

namespace e2e {
namespace {

class RealSignInLimitsTest : public RealDaemonTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealDaemonTest::SetUp());
    ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "3"}});
  }

  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
  }
};

// The same bound, whether the daemon asks on its standard input or over its management channel.
class RealSignInLimitsModeTest : public RealSignInLimitsTest, public StartModeParam {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealSignInLimitsTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(StartThrough(GetParam()));
  }
};

// The daemon reads the file again after each refusal and asks nothing: the program counts the refusals
// themselves and ends the run once the attempts are used up.
TEST_P(RealSignInLimitsModeTest, AWrongPasswordInTheConfigurationIsRefusedAtMostTheAttempts) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Password, ClientKey::Plain,
                                              "<auth-user-pass>\nalice\nnot the password\n</auth-user-pass>\n"));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  const auto box = boxes_.WaitForBox(2 * kHandshakeDeadline);
  ASSERT_TRUE(box.has_value()) << ErrorSummary() << "\n" << install_.LogBytes("a");
  EXPECT_EQ(box->text, "Connecting to a has failed.");
  EXPECT_TRUE(MessageBoxWatcher::Press(*box, IDOK));
  EXPECT_TRUE(WaitForNoDaemon()) << CountDaemonsUnder(install_.Folder()) << " daemons still run";
  const std::string log = install_.LogBytes("a");
  const std::size_t refusals = Count(log, "AUTH: Received control message: AUTH_FAILED");
  EXPECT_GE(refusals, 1u) << log;
  EXPECT_LE(refusals, 3u) << log;
  EXPECT_FALSE(PromptDialog::AnyOpen(program_->Id(), kUserAuthCaption));
  EXPECT_TRUE(program_->Running());
}

// At verb 3 the daemon names the text answer twice (the channel's command and the message to the server).
TEST_F(RealSignInLimitsTest, TheAnswerToATextQuestionIsHiddenInTheLogAndTheWindow) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Signin));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(L"crtext", Password()));
  ASSERT_NO_FATAL_FAILURE(AnswerSignIn(L"Enter the code from your phone", Code()));
  const StatusWindow status = WaitForConnected("a");
  const std::string base64OfCode = "MTIzNDU2";  // the tier's code, 123456
  ASSERT_EQ(Code(), L"123456");
  const std::string log = install_.LogBytes("a");
  EXPECT_EQ(log.find(base64OfCode), std::string::npos) << log;
  EXPECT_NE(log.find("'CR_RESPONSE,[...]'"), std::string::npos) << log;
  EXPECT_EQ(status.LogText().find(base64OfCode), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(Disconnect(status));
}

// A page of 957 characters: the daemon's line that names it is longer than the log's 1023, and is read whole.
TEST_F(RealSignInLimitsTest, ASignInPageAsLongAsAServerCanPushOpensWhole) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Signin));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(L"longpage", Password()));
  ASSERT_TRUE(WaitUntil([&] { return !BrowserRecord().empty(); }, kHandshakeDeadline)) << ErrorSummary();
  const std::string page = BrowserRecord().front();
  EXPECT_EQ(page.size(), 957u) << page;
  EXPECT_EQ(page.rfind("http://127.0.0.1:", 0), 0u) << page;
  const StatusWindow status = WaitForConnected("a");
  EXPECT_EQ(BrowserRecord().size(), 1u);
  ASSERT_NO_FATAL_FAILURE(Disconnect(status));
}

INSTANTIATE_TEST_SUITE_P(StartModes, RealSignInLimitsModeTest, kBothStartModes, StartModeTestName);

}  // namespace
}  // namespace e2e
