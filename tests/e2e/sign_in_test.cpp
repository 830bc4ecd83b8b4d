// Sign-in beyond a password, with the stand-in playing today's daemon: static and dynamic challenges, the
// daemon's other questions (a proxy's, a token's, a confirmation), a daemon that asks again within its run,
// and every way of leaving a question unanswered.
#include <string>
#include <thread>

#include "e2e_fixture.h"
#include "prompt_dialog.h"

namespace e2e {
namespace {

// Goes ahead of the first question in the scripts that use it, and kConnected after the last one.
// Both are plain pointers, so a concatenation has to begin with a std::string.
constexpr const char* kVersionLine = kTodaysVersionScript;
constexpr const char* kConnected = kConnectedScript;

class SignInTest : public E2eTest {
 protected:
  // A missing dialog is only recorded as a failure here, because ASSERT macros need a function
  // that returns void. Callers therefore check Exists() before they use the result.
  PromptDialog WaitForDialog(const char* caption, HWND other = nullptr) {
    const PromptDialog dialog = PromptDialog::WaitFor(program_->Id(), caption, kDeadline, other);
    EXPECT_TRUE(dialog.Exists()) << "no dialog \"" << caption << "\"; " << ErrorSummary();
    return dialog;
  }

  // Fills one edit and presses OK; the dialog's other fields must be set before, since OK submits
  // them all. A failed ASSERT leaves only this function, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test too.
  void Answer(const PromptDialog& dialog, int edit, const std::wstring& text) {
    ASSERT_TRUE(dialog.SetText(edit, text));
    ASSERT_TRUE(dialog.Click(IDOK));
    // Once this dialog is gone, a later wait for the same caption cannot find it again.
    EXPECT_TRUE(dialog.WaitUntilGone());
  }

  // The answers recorded for a.ovpn only, in the order they came. Line ends are spelled out as
  // escapes: the answer pw followed by CR LF reads as the characters pw\r\n.
  std::vector<std::string> Received() const { return install_.RecordValues("a.ovpn", "received"); }
};

// One dialog asks for the user name, the password and the configuration's challenge; each goes to its own
// question of the daemon. The challenge is shown as typed when the configuration says so.
TEST_F(SignInTest, AStaticChallengeIsAskedWithThePasswordAndAnsweredAtItsQuestion) {
  // The flag becomes the last argument of static-challenge: 1 for a.ovpn, whose field must show
  // the typed text, and 0 for b.ovpn, whose field must be masked.
  const struct {
    const char* file;
    bool echo;
  } cases[] = {{"a.ovpn", true}, {"b.ovpn", false}};
  for (const auto& c : cases) {
    // The script reaches its connected part behind three questions, so the state Connected below
    // also shows that each of them got an answer.
    install_.WriteConfig(c.file, std::string("static-challenge \"Enter your one-time code\" ") + (c.echo ? "1" : "0") +
                                     "\n" + kVersionLine +
                                     "#fake ask 60000 Enter Auth Username:\n"
                                     "#fake ask 60000 Enter Auth Password:\n"
                                     "#fake ask 60000 CHALLENGE: Enter your one-time code\n" +
                                     kConnected + "#fake wait\n");
  }
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  for (unsigned index = 0; index < 2; ++index) {
    const auto& c = cases[index];
    SCOPED_TRACE(c.file);
    // "a.ovpn" gives "a", the name the connection and its log go by.
    const std::string name = std::string(c.file).substr(0, 1);
    const StatusWindow status = Connect(index, name);
    const PromptDialog auth = WaitForDialog(kUserAuthCaption);
    ASSERT_TRUE(auth.Exists());
    EXPECT_EQ(auth.Text(kChallengeText), L"Enter your one-time code");
    // The style bit means masked, so a clear bit has to match echo. The inner parentheses are
    // needed because == binds tighter than &.
    EXPECT_EQ((auth.Style(kChallengeEdit) & ES_PASSWORD) == 0, c.echo);
    ASSERT_TRUE(auth.SetText(kUsernameEdit, L"alice"));
    ASSERT_TRUE(auth.SetText(kPasswordEdit, L"pw"));
    ASSERT_NO_FATAL_FAILURE(Answer(auth, kChallengeEdit, L"123456"));
    EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
    // The parentheses keep the macro from taking the commas inside the braces as separators
    // between its arguments.
    EXPECT_EQ(install_.RecordValues(c.file, "received"),
              (std::vector<std::string>{"alice\\r\\n", "pw\\r\\n", "123456\\r\\n"}));
    // The challenge was answered from the first dialog, so no separate question may be open for
    // it.
    EXPECT_FALSE(PromptDialog::AnyOpen(program_->Id(), kQuestionCaption));
    // The one-time code must not end up in the connection's log.
    EXPECT_EQ(install_.LogBytes(name).find("123456"), std::string::npos);
  }
}

// An auth file gave the user name and password: only the challenge is asked, in the daemon's words.
TEST_F(SignInTest, WithAnAuthFileOnlyTheChallengeIsAsked) {
  // The script asks neither for a user name nor for a password, since the configuration names a
  // file for them; the challenge is its only question.
  install_.WriteConfig("a.ovpn", std::string("auth-user-pass pass.txt\nstatic-challenge \"Token code\" 1\n") +
                                     kVersionLine + "#fake ask 60000 CHALLENGE: Token code\n" + kConnected +
                                     "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  const PromptDialog question = WaitForDialog(kQuestionCaption);
  ASSERT_TRUE(question.Exists());
  EXPECT_EQ(question.Text(kQuestionText), L"Token code");
  EXPECT_EQ(question.Style(kQuestionEdit) & ES_PASSWORD, 0);
  // Checked while the question is open: by then the program has dealt with the start of the
  // sign-in and would have shown the other dialog.
  EXPECT_FALSE(PromptDialog::AnyOpen(program_->Id(), kUserAuthCaption));
  ASSERT_NO_FATAL_FAILURE(Answer(question, kQuestionEdit, L"987654"));
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  EXPECT_EQ(Received(), std::vector<std::string>{"987654\\r\\n"});
}

// The server answers the password with a challenge; the daemon asks it within the same run. That is no
// failure: nothing is counted, nothing restarts, and the answer goes to the same daemon.
TEST_F(SignInTest, ADynamicChallengeIsAskedWithTheServersTextInTheSameRun) {
  // The refusal line carries the challenge: its flags field holds R without E, and the text after
  // the last colon is what the CHALLENGE question then repeats. The restart line between them
  // belongs to the same daemon process.
  install_.WriteConfig("a.ovpn",
                       std::string(kVersionLine) +
                           "#fake ask 60000 Enter Auth Username:\n"
                           "#fake ask 60000 Enter Auth Password:\n"
                           "#fake print 2026-12-16 10:00:01 AUTH: Received control message: "
                           "AUTH_FAILED,CRV1:R:c3RhdGU=:YWxpY2U=:Enter the code from your phone\n"
                           "#fake print 2026-12-16 10:00:01 SIGUSR1[soft,auth-failure] received, process restarting\n"
                           "#fake ask 60000 CHALLENGE: Enter the code from your phone\n" +
                           kConnected + "#fake wait\n");
  // With a single attempt allowed, counting the AUTH_FAILED line as a refusal would use it up and
  // end the run. Reaching Connected therefore shows that it was not counted.
  ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "1"}});
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  const PromptDialog auth = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(auth.Exists());
  // Without static-challenge in the configuration, the sign-in dialog keeps its challenge field
  // hidden.
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(auth.Handle(), kChallengeEdit)));
  ASSERT_TRUE(auth.SetText(kUsernameEdit, L"alice"));
  ASSERT_NO_FATAL_FAILURE(Answer(auth, kPasswordEdit, L"pw"));
  const PromptDialog question = WaitForDialog(kQuestionCaption);
  ASSERT_TRUE(question.Exists());
  EXPECT_EQ(question.Text(kQuestionText), L"Enter the code from your phone");
  EXPECT_NE(question.Style(kQuestionEdit) & ES_PASSWORD, 0) << "no E flag: masked";
  ASSERT_NO_FATAL_FAILURE(Answer(question, kQuestionEdit, L"4711"));
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  EXPECT_EQ(Received(), (std::vector<std::string>{"alice\\r\\n", "pw\\r\\n", "4711\\r\\n"}));
  // Each start of a daemon adds one command line to the record, so a single entry means that the
  // same process got all three answers.
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
}

// Today's daemon is told to ask again within its run, unless the configuration chose its own way, and which
// sign-in methods the program can take in this run: with its channel a sign-in page and a text question;
// without it (the configuration opens its own) a sign-in page only where the daemon prints it (verb 3 and
// more), and nothing at the daemon's own verbosity.
TEST_F(SignInTest, TodaysDaemonIsStartedToAskAgainWithinItsRun) {
  // The four configurations differ in what they decide themselves: a nothing, b auth-retry, c the
  // management channel with verb 3, and d the channel alone.
  install_.WriteConfig("a.ovpn", std::string("client\n") + kConnected + "#fake wait\n");
  install_.WriteConfig("b.ovpn", std::string("auth-retry nointeract\n") + kConnected + "#fake wait\n");
  install_.WriteConfig("c.ovpn", std::string("management 127.0.0.1 7505\nverb 3\n") + kConnected + "#fake wait\n");
  install_.WriteConfig("d.ovpn", std::string("management 127.0.0.1 7505\n") + kConnected + "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  // The first argument is the connection's index, which returns in the name of the exit event: 2
  // for c gives quentagui_exit_event_2.
  ConnectAndWait(0, "a");
  ConnectAndWait(1, "b");
  ConnectAndWait(2, "c");
  ConnectAndWait(3, "d");
  // A configuration with its own channel gets no --management options from the program. Here
  // crtext is missing as well, and for d the whole IV_SSO setting.
  EXPECT_EQ(install_.RecordValues("c.ovpn", "cmdline"),
            std::vector<std::string>{"openvpn --service quentagui_exit_event_2 0 --config \"c.ovpn\" --auth-retry "
                                     "interact --setenv IV_SSO openurl "});
  EXPECT_EQ(install_.RecordValues("d.ovpn", "cmdline"),
            std::vector<std::string>{
                "openvpn --service quentagui_exit_event_3 0 --config \"d.ovpn\" --auth-retry interact "});
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline"),
            std::vector<std::string>{
                "openvpn --service quentagui_exit_event_0 0 --config \"a.ovpn\" --auth-retry "
                "interact --setenv IV_SSO openurl,crtext --management 127.0.0.1 PORT stdin --management-hold "});
  // The configuration's own auth-retry stands, so the option is absent here while the rest equals
  // the command line of a.
  EXPECT_EQ(install_.RecordValues("b.ovpn", "cmdline"),
            std::vector<std::string>{"openvpn --service quentagui_exit_event_1 0 --config \"b.ovpn\" --setenv IV_SSO "
                                     "openurl,crtext --management 127.0.0.1 PORT stdin --management-hold "});
}

// A daemon that asks again within its run counts every refusal once; once the attempts are used up the
// program ends the run instead of asking a third time, and says the connection failed.
TEST_F(SignInTest, RefusalsWithinOneRunAreCountedAndEndTheRunWhenUsedUp) {
  // Two attempts are allowed. One refusal prints two lines, so counting both would already reach 2
  // after the first answer, and the second dialog awaited below would not come.
  ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "2"}});
  std::string script = kVersionLine;
  // Three rounds are one more than the allowed attempts: the daemon does have a third question
  // ready, and the absence of a third dialog is the program's decision.
  for (int attempt = 0; attempt < 3; ++attempt) {
    script +=
        "#fake ask 60000 Enter Private Key Password:\n"
        "#fake print 2026-12-16 10:00:01 Cannot load private key file [[INLINE]]\n"
        "#fake print 2026-12-16 10:00:01 SIGUSR1[soft,private-key-password-failure] received, process restarting\n";
  }
  install_.WriteConfig("a.ovpn", script + "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const PromptDialog dialog = WaitForDialog(kPassphraseCaption);
    ASSERT_TRUE(dialog.Exists()) << "attempt " << attempt;
    ASSERT_NO_FATAL_FAILURE(Answer(dialog, kPassphraseEdit, L"wrong"));
  }
  const MessageBoxSeen box = ExpectBox(kProgramCaption, "Connecting to a has failed.");
  ASSERT_NE(box.window, nullptr);
  EXPECT_FALSE(PromptDialog::AnyOpen(program_->Id(), kPassphraseCaption));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);
  EXPECT_EQ(Received(), (std::vector<std::string>{"wrong\\r\\n", "wrong\\r\\n"}));
  // Read while the message box is still open, because the status window goes away after the box is
  // answered.
  EXPECT_EQ(status.StateLine(), "Current State: Failed to connect");
  EXPECT_TRUE(MessageBoxWatcher::Press(box, IDOK));
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); }));
  // Polled, since the daemon is a process of its own and need not be gone at the moment the window
  // is.
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
}

// Cancel after the daemon had begun a restart of its own (a refused password): the run ends for good.
TEST_F(SignInTest, CancelAfterTheDaemonRestartedItsSignInStartsNothingAgain) {
  // The refusal and the restart are followed by a new question for the user name, which brings up
  // the second dialog, the one that is cancelled.
  install_.WriteConfig("a.ovpn", std::string(kVersionLine) +
                                     "#fake ask 60000 Enter Auth Username:\n"
                                     "#fake ask 60000 Enter Auth Password:\n"
                                     "#fake print 2026-12-16 10:00:01 AUTH: Received control message: AUTH_FAILED\n"
                                     "#fake print 2026-12-16 10:00:01 SIGUSR1[soft,auth-failure] received, process "
                                     "restarting\n"
                                     "#fake ask 60000 Enter Auth Username:\n"
                                     "#fake wait\n");
  // One refusal out of three leaves attempts over, so the end of the run comes from Cancel and not
  // from the limit.
  ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "3"}});
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  const PromptDialog first = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(first.SetText(kUsernameEdit, L"alice"));
  ASSERT_NO_FATAL_FAILURE(Answer(first, kPasswordEdit, L"wrong"));
  const PromptDialog again = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(again.Exists());
  ASSERT_TRUE(again.Click(IDCANCEL));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  // That no box appears can only be shown by waiting for one; the two seconds also give an
  // unwanted new start time to reach the record checked below.
  const auto box = boxes_.WaitForBox(2s);
  // The message is built only when the expectation fails, which is when box holds a value, so the
  // dereference is valid there.
  EXPECT_FALSE(box.has_value()) << Describe(*box);
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u) << "started again after Cancel";
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
}

// The daemon's other questions each get a dialog with its own words: user names shown, the rest masked, a
// confirmation with OK and Cancel only.
struct QuestionCase {
  // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
  // or underscores.
  const char* name;
  // The question as the daemon prints it; the log must not contain it afterwards.
  const char* prompt;
  // Equal to the prompt except for NEED-OK, whose parts are rearranged for the reader.
  const wchar_t* shown;
  // Whether the dialog shows its edit; when false, masked and typed are not used.
  bool field;
  bool masked;
  const wchar_t* typed;
  int button;
  // What the daemon reads, in the record's escaped spelling.
  const char* received;
  // True for the cancelled cases: the run then ends instead of reaching Connected.
  bool runEnds;
};

// WithParamInterface adds the parameter to a fixture that already derives from a test class;
// TestWithParam would bring in a second test base.
class SignInQuestionTest : public SignInTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(SignInQuestionTest, IsAskedInTheDaemonsWordsAndAnswered) {
  const QuestionCase& c = GetParam();
  install_.WriteConfig("a.ovpn",
                       std::string(kVersionLine) + "#fake ask 60000 " + c.prompt + "\n" + kConnected + "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  const PromptDialog question = WaitForDialog(kQuestionCaption);
  ASSERT_TRUE(question.Exists());
  EXPECT_EQ(question.Text(kQuestionText), c.shown);
  // IsWindowVisible returns a BOOL, which the comparison with FALSE turns into a real bool.
  EXPECT_EQ(IsWindowVisible(GetDlgItem(question.Handle(), kQuestionEdit)) != FALSE, c.field);
  if (c.field) {
    EXPECT_EQ((question.Style(kQuestionEdit) & ES_PASSWORD) != 0, c.masked);
    ASSERT_TRUE(question.SetText(kQuestionEdit, c.typed));
  }
  ASSERT_TRUE(question.Click(c.button));
  // The daemon records the answer some time after the click, so reading has to wait for it. Cancel
  // sends something too, so this holds for every case.
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "received", 1)) << ErrorSummary();
  EXPECT_EQ(Received(), std::vector<std::string>{c.received});
  if (c.runEnds) {
    EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
    EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
  } else {
    EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  }
  EXPECT_EQ(install_.LogBytes("a").find(c.prompt), std::string::npos);
}

// The cases cover how an answer is encoded and what Cancel sends. The letter U+00F6 arrives as its
// UTF-8 bytes C3 B6. "NEED-OK|token-insertion-request|My Card:" is shown as
// "token-insertion-request: My Card", without the keyword and the closing colon, and is answered
// with the word ok or cancel. Cancelling a text question sends a bare line feed, and the text
// already typed is dropped. A question of unknown wording is masked.
INSTANTIATE_TEST_SUITE_P(
    Questions, SignInQuestionTest,
    ::testing::Values(QuestionCase{"ProxyUsername", "Enter HTTP Proxy Username:", L"Enter HTTP Proxy Username:", true,
                                   false, L"proxy-user", IDOK, "proxy-user\\r\\n", false},
                      QuestionCase{"ProxyPassword", "Enter HTTP Proxy Password:", L"Enter HTTP Proxy Password:", true,
                                   true, L"pr\u00f6xy", IDOK, "pr\\xC3\\xB6xy\\r\\n", false},
                      QuestionCase{"TokenPin", "Enter My Card token Password:", L"Enter My Card token Password:", true,
                                   true, L"1234", IDOK, "1234\\r\\n", false},
                      QuestionCase{"UnknownQuestion", "Your sign-in word:", L"Your sign-in word:", true, true, L"word",
                                   IDOK, "word\\r\\n", false},
                      QuestionCase{"NeedOkConfirmed", "NEED-OK|token-insertion-request|My Card:",
                                   L"token-insertion-request: My Card", false, false, L"", IDOK, "ok\\r\\n", false},
                      QuestionCase{"NeedOkCancelled",
                                   "NEED-OK|token-insertion-request|My Card:", L"token-insertion-request: My Card",
                                   false, false, L"", IDCANCEL, "cancel\\r\\n", true},
                      QuestionCase{"QuestionCancelled", "Enter HTTP Proxy Password:", L"Enter HTTP Proxy Password:",
                                   true, true, L"typed", IDCANCEL, "\\n", true}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

// How a question is left unanswered.
enum class Abandon { Disconnect, Exit };

class SignInAbandonTest : public SignInTest, public ::testing::WithParamInterface<Abandon> {};

// Disconnect or Exit while a question waits: the dialog goes and the daemon waiting on it ends.
TEST_P(SignInAbandonTest, LeavesNoDaemonWaiting) {
  // Nothing answers the question, so the daemon is still waiting on it when the run is abandoned.
  install_.WriteConfig("a.ovpn",
                       std::string(kVersionLine) + "#fake ask 120000 CHALLENGE: Enter the code\n" + "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  const PromptDialog question = WaitForDialog(kQuestionCaption);
  ASSERT_TRUE(question.Exists());
  if (GetParam() == Abandon::Exit) {
    // A connection that still waits for an answer counts as active, so the exit has to be
    // confirmed first.
    ASSERT_TRUE(Command(223));
    AnswerBox("Exit OpenVPN",
              "There are still active connections that will be closed if you exit CorVix GUI.\n\nAre you sure you "
              "want to exit?",
              IDYES);
    // With the program gone its windows are gone too, so this branch checks neither the dialog nor
    // the status window.
    const auto exitCode = program_->WaitForExit();
    ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
  } else {
    // 400 plus the connection's index is its disconnect command; a.ovpn has index 0.
    ASSERT_TRUE(Command(400));
    EXPECT_TRUE(question.WaitUntilGone()) << ErrorSummary();
    EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
    const auto box = boxes_.WaitForBox(1s);
    EXPECT_FALSE(box.has_value()) << Describe(*box);
  }
  // Needed on both paths: a daemon is a separate process and could outlive the dialog or even the
  // program.
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Paths, SignInAbandonTest, ::testing::Values(Abandon::Disconnect, Abandon::Exit),
                         [](const ::testing::TestParamInfo<Abandon>& info) {
                           // Names the two tests after their path; without this function they
                           // would be numbered 0 and 1.
                           return info.param == Abandon::Exit ? std::string("Exit") : std::string("Disconnect");
                         });

}  // namespace
}  // namespace e2e
