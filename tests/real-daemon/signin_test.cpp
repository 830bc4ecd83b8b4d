// Sign-in beyond a password against the real daemon and the tier's sign-in server: a static challenge asked
// with the user name, a dynamic challenge answered within the same run of the daemon, a wrong code asked
// again, Cancel at a challenge, and the sign-in in the web browser, also at the daemon's own verbosity.
#include <string>

#include "real_daemon_fixture.h"

namespace e2e {
namespace {

constexpr const char* kWaitingInBrowser = "Current State: Waiting for sign-in in the web browser";
constexpr const wchar_t* kStaticChallengeText = L"Enter your one-time code";

class RealSignInTest : public RealDaemonTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealDaemonTest::SetUp());
    ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "3"}});
  }

  // Connects a configuration of the sign-in server; `extra` lines go into it.
  void ConnectSignIn(const std::string& extra = "") {
    install_.WriteConfig("a.ovpn", ClientConfig(Server::Signin, ClientKey::Plain, extra));
    ASSERT_TRUE(LaunchAndWaitForMainWindow());
    ASSERT_TRUE(Command(300));
  }

  // A second Connect while the first one waits (for an answer or for the browser): once the main window has
  // handled it, still one daemon runs and one dialog of `caption` is open, if any was.
  void SecondConnectChangesNothing(const char* caption) {
    const std::size_t open = VisibleDialogsOf(program_->Id(), caption).size();
    ASSERT_TRUE(Command(300));
    ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
    EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
    EXPECT_EQ(VisibleDialogsOf(program_->Id(), caption).size(), open);
  }
};

// The same challenge, whether the daemon asks on its standard input or over its management channel.
class RealSignInModeTest : public RealSignInTest, public StartModeParam {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealSignInTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(StartThrough(GetParam()));
  }
};

// A static challenge: its text and answer field in the user name dialog, the answer shown as typed only when
// the configuration says so.
struct StaticCase {
  const char* name;
  const char* echo;
  bool masked;
  StartMode mode = StartMode::Direct;
};

class RealStaticChallengeTest : public RealSignInTest, public ::testing::WithParamInterface<StaticCase> {};

TEST_P(RealStaticChallengeTest, AskedWithTheUserNameAndConnects) {
  ASSERT_NO_FATAL_FAILURE(StartThrough(GetParam().mode));
  ASSERT_NO_FATAL_FAILURE(
      ConnectSignIn(std::string("static-challenge \"Enter your one-time code\" ") + GetParam().echo + "\n"));
  const PromptDialog dialog = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(dialog.Exists());
  EXPECT_EQ(dialog.Text(kChallengeText), kStaticChallengeText);
  ASSERT_TRUE(dialog.Shows(kChallengeEdit));
  EXPECT_EQ((dialog.Style(kChallengeEdit) & ES_PASSWORD) != 0, GetParam().masked);
  EXPECT_EQ(dialog.Style(kPasswordEdit) & ES_PASSWORD, ES_PASSWORD);
  ASSERT_TRUE(dialog.SetText(kUsernameEdit, kStaticChallengeUser));
  ASSERT_TRUE(dialog.SetText(kPasswordEdit, Password()));
  ASSERT_TRUE(dialog.SetText(kChallengeEdit, Code()));
  ASSERT_TRUE(dialog.Click(IDOK));
  EXPECT_TRUE(dialog.WaitUntilGone());
  // The server takes only the password and the code together: one dialog asked for all three.
  WaitForConnected("a");
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
}

INSTANTIATE_TEST_SUITE_P(Echo, RealStaticChallengeTest,
                         ::testing::Values(StaticCase{"Shown", "1", false}, StaticCase{"Masked", "0", true},
                                           StaticCase{"MaskedThroughService", "0", true, StartMode::Service}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(RealSignInModeTest, DynamicChallengeIsAnsweredWithinTheSameRunOfTheDaemon) {
  ASSERT_NO_FATAL_FAILURE(ConnectSignIn());
  const PromptDialog auth = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(auth.Exists());
  // No static challenge in this configuration.
  EXPECT_FALSE(auth.Shows(kChallengeEdit));
  const corvix::win::UniqueHandle daemon = HoldTheDaemon();
  ASSERT_TRUE(auth.SetText(kUsernameEdit, kDynamicChallengeUser));
  ASSERT_TRUE(auth.SetText(kPasswordEdit, Password()));
  ASSERT_TRUE(auth.Click(IDOK));
  ASSERT_TRUE(auth.WaitUntilGone());

  const PromptDialog question = WaitForDialog(kQuestionCaption);
  ASSERT_TRUE(question.Exists());
  EXPECT_NE(question.Text(kQuestionText).find(kDynamicChallengeText), std::wstring::npos)
      << "question: " << question.Text(kQuestionText).size() << " characters";
  ASSERT_TRUE(question.Shows(kQuestionEdit));
  // The server's challenge has the E flag: the code is shown as typed.
  EXPECT_EQ(question.Style(kQuestionEdit) & ES_PASSWORD, 0);
  ASSERT_NO_FATAL_FAILURE(SecondConnectChangesNothing(kQuestionCaption));
  ASSERT_TRUE(question.SetText(kQuestionEdit, Code()));
  ASSERT_TRUE(question.Click(IDOK));
  EXPECT_TRUE(question.WaitUntilGone());

  WaitForConnected("a");
  // Only the daemon that received the challenge could answer it.
  EXPECT_TRUE(StillRuns(daemon));
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
}

TEST_F(RealSignInTest, WrongCodeIsRefusedAndTheSignInIsAskedAgain) {
  ASSERT_NO_FATAL_FAILURE(ConnectSignIn());
  ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(kDynamicChallengeUser, Password()));
  ASSERT_NO_FATAL_FAILURE(AnswerSignIn(kDynamicChallengeText, L"000000"));
  // The server refuses the code and forgets its challenge: the sign-in starts again from the password.
  ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(kDynamicChallengeUser, Password()));
  ASSERT_NO_FATAL_FAILURE(AnswerSignIn(kDynamicChallengeText, Code()));
  WaitForConnected("a");
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
}

// The daemon asks the challenge within a restart of its own; Cancel ends the run all the same.
TEST_F(RealSignInTest, CancelAtAChallengeEndsTheRunAndStartsNothingAgain) {
  ASSERT_NO_FATAL_FAILURE(ConnectSignIn());
  ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(kDynamicChallengeUser, Password()));
  const PromptDialog question = WaitForDialog(kQuestionCaption);
  ASSERT_TRUE(question.Exists());
  ASSERT_TRUE(question.Click(IDCANCEL));
  EXPECT_TRUE(question.WaitUntilGone());
  EXPECT_TRUE(WaitUntil([&] { return !FindProcessWindow(program_->Id(), "#32770", "CorVix Connection (a)"); }))
      << ErrorSummary();
  EXPECT_TRUE(WaitForNoDaemon()) << CountDaemonsUnder(install_.Folder()) << " daemons still run";
  const auto box = boxes_.WaitForBox(1s);
  EXPECT_FALSE(box.has_value()) << Describe(*box);
  EXPECT_FALSE(WaitUntil(
      [&] {
        return CountDaemonsUnder(install_.Folder()) > 0 || PromptDialog::AnyOpen(program_->Id(), kUserAuthCaption) ||
               PromptDialog::AnyOpen(program_->Id(), kQuestionCaption);
      },
      3s))
      << "the connection started again; " << ErrorSummary();
  EXPECT_TRUE(program_->Running());
}

// The sign-in in the browser: the page opened in the default browser, the status window saying so while the
// server waits, and then either the browser's approval or the user's Disconnect.
enum class BrowserEnd { Approved, Disconnected };

struct BrowserCase {
  const char* name;
  BrowserEnd end;
  StartMode mode = StartMode::Direct;
};

class RealBrowserSignInTest : public RealSignInTest, public ::testing::WithParamInterface<BrowserCase> {};

TEST_P(RealBrowserSignInTest, OpensThePageAndWaitsForTheServer) {
  ASSERT_NO_FATAL_FAILURE(StartThrough(GetParam().mode));
  HoldSignIn(true);
  ASSERT_NO_FATAL_FAILURE(ConnectSignIn());
  ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(kBrowserUser, Password()));
  const StatusWindow status = WaitForStatusWindow("a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  ASSERT_TRUE(WaitUntil([&] { return !BrowserRecord().empty(); }, kHandshakeDeadline))
      << status.StateLine() << "; " << ErrorSummary() << "\n"
      << status.LogText();
  EXPECT_TRUE(StartsWith(BrowserRecord().front(), SignInPagePrefix())) << BrowserRecord().front();
  EXPECT_TRUE(status.WaitForStateLine(kWaitingInBrowser)) << status.StateLine();
  ASSERT_NO_FATAL_FAILURE(SecondConnectChangesNothing(kQuestionCaption));

  if (GetParam().end == BrowserEnd::Approved) {
    const corvix::win::UniqueHandle daemon = HoldTheDaemon();
    HoldSignIn(false);
    WaitForConnected("a");
    EXPECT_TRUE(StillRuns(daemon));
    EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  } else {
    ASSERT_TRUE(Command(400));
    EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
    EXPECT_TRUE(WaitForNoDaemon());
    const auto box = boxes_.WaitForBox(1s);
    EXPECT_FALSE(box.has_value()) << Describe(*box);
  }
  // The page was opened once, and nothing else.
  EXPECT_EQ(BrowserRecord().size(), 1u);
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
}

// At the daemon's own verbosity (verb 1) the pushed page is not printed: it comes over the channel, which
// the daemon waited for before it began, and it opens once.
TEST_F(RealSignInTest, AtVerb1TheSignInPageComesOverTheChannel) {
  ASSERT_NO_FATAL_FAILURE(ConnectSignIn("verb 1\n"));
  ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(kBrowserUser, Password()));
  WaitForConnected("a");
  ASSERT_EQ(BrowserRecord().size(), 1u);
  EXPECT_TRUE(StartsWith(BrowserRecord().front(), SignInPagePrefix())) << BrowserRecord().front();
  const std::string log = install_.LogBytes("a");
  EXPECT_EQ(log.find("Info command was pushed"), std::string::npos) << "not at verb 1";
  EXPECT_EQ(log.find("MANAGEMENT:"), std::string::npos) << "not at verb 1";
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
}

INSTANTIATE_TEST_SUITE_P(End, RealBrowserSignInTest,
                         ::testing::Values(BrowserCase{"Approved", BrowserEnd::Approved},
                                           BrowserCase{"Disconnected", BrowserEnd::Disconnected},
                                           BrowserCase{"ApprovedThroughService", BrowserEnd::Approved,
                                                       StartMode::Service}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(StartModes, RealSignInModeTest, kBothStartModes, StartModeTestName);

}  // namespace
}  // namespace e2e
