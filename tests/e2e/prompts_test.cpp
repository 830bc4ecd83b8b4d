// The daemon's prompts for a pass phrase, a user name and a password: answered through the program's
// dialogs, sent whole as UTF-8 (code page 850 to the oldest daemons) one line each, never logged or shown.
#include <thread>

#include "e2e_fixture.h"
#include "prompt_dialog.h"

namespace e2e {
namespace {

class PromptTest : public E2eTest {
 protected:
  PromptDialog WaitForDialog(const char* caption, HWND other = nullptr) {
    const PromptDialog dialog = PromptDialog::WaitFor(program_->Id(), caption, kDeadline, other);
    EXPECT_TRUE(dialog.Exists()) << "no dialog \"" << caption << "\"; " << ErrorSummary();
    return dialog;
  }

  // The daemon's prompts and the typed secrets appear in neither the log file nor the window.
  void ExpectNothingSecretShown(const std::string& name, const StatusWindow& status,
                                const std::vector<std::string>& secrets) {
    const std::string logFile = install_.LogBytes(name);
    const std::string window = status.Exists() ? status.LogText() : std::string();
    for (const std::string& part : secrets) {
      EXPECT_EQ(logFile.find(part), std::string::npos) << "\"" << part << "\" in the log file:\n" << logFile;
      EXPECT_EQ(window.find(part), std::string::npos) << "\"" << part << "\" in the status window:\n" << window;
    }
    EXPECT_EQ(logFile.find("Enter "), std::string::npos) << logFile;
  }

  // Types `typed` at the PEM prompt; the daemon receives `received` (as its record writes it).
  // `tunnelUp` is the daemon's word for a tunnel that is up.
  void ExpectPassphraseSent(const std::wstring& typed, const std::string& received,
                            const std::string& tunnelUp = kConnectedMarker) {
    const std::string upLine = "Tue Dec 15 10:00:02 2026 " + tunnelUp;
    install_.WriteConfig("a.ovpn",
                         "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
                         "#fake ask 60000 Enter PEM pass phrase:\n"
                         "#fake print " +
                             upLine +
                             "\n"
                             "#fake wait\n");
    ASSERT_TRUE(LaunchAndWaitForMainWindow());
    const StatusWindow status = Connect(0, "a");
    ASSERT_TRUE(status.Exists()) << ErrorSummary();

    const PromptDialog dialog = WaitForDialog(kPassphraseCaption);
    ASSERT_TRUE(dialog.Exists());
    EXPECT_NE(dialog.Style(kPassphraseEdit) & ES_PASSWORD, 0);
    EXPECT_EQ(status.StateLine(), "Current State: Connecting");
    ASSERT_TRUE(dialog.SetText(kPassphraseEdit, typed));
    ASSERT_TRUE(dialog.Click(IDOK));
    EXPECT_TRUE(dialog.WaitUntilGone());

    ASSERT_TRUE(WaitForRecordLines("a.ovpn", "received", 1)) << ErrorSummary();
    EXPECT_EQ(install_.RecordValues("a.ovpn", "received"), std::vector<std::string>{received});
    EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
    EXPECT_EQ(install_.LogBytes("a"), "Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\r\n" + upLine + "\r\n");
    ExpectNothingSecretShown("a", status, {"pass phrase", "s3cr", "phrase"});
  }
};

// Today's daemons take the bytes of a pipe as they are, and their servers and keys expect UTF-8; the oldest
// daemons (before 2.0-beta6) read code page 850, whose lack of the euro sign ends the answer before it.
TEST_F(PromptTest, PemPassPhraseArrivesWholeEndedByCrLfAndIsNeverLogged) {
  ExpectPassphraseSent(L"s3cr\u00e9t \u20ac phrase", "s3cr\\xC3\\xA9t \\xE2\\x82\\xAC phrase\\r\\n");
}

TEST_F(PromptTest, TheOldestDaemonsGetTheirAnswersInCodePage850) {
  install_.SetDaemonVersionLine("OpenVPN 2.0_beta5 i686-pc-mingw32 [SSL] [LZO] built on Feb 10 2005");
  ExpectPassphraseSent(L"s3cr\u00e9t phrase\u20ac", "s3cr\\x82t phrase\\r\\n", "Successful ARP Flush");
}

// Each answer is a line of its own, written at once with its line end; the password typed with the user
// name waits for its own prompt, which then opens no dialog.
TEST_F(PromptTest, PrivateKeyPasswordUserNameAndPasswordArriveOneLineEach) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
                       "#fake ask 60000 Enter Private Key Password:\n"
                       "#fake ask 60000 Enter Auth Username:\n"
                       "#fake ask 5000 Enter Auth Password:\n"
                       "#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();

  const PromptDialog key = WaitForDialog(kPassphraseCaption);
  ASSERT_TRUE(key.Exists());
  ASSERT_TRUE(key.SetText(kPassphraseEdit, L"key pass"));
  ASSERT_TRUE(key.Click(IDOK));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "received", 1)) << ErrorSummary();

  const PromptDialog auth = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(auth.Exists());
  EXPECT_EQ(auth.Style(kUsernameEdit) & ES_PASSWORD, 0);
  EXPECT_NE(auth.Style(kPasswordEdit) & ES_PASSWORD, 0);
  // A user name of 60 characters goes whole: the daemon reads up to 126 bytes.
  ASSERT_TRUE(auth.SetText(kUsernameEdit, std::wstring(60, L'u')));
  ASSERT_TRUE(auth.SetText(kPasswordEdit, L"pa\u00dfwort"));
  ASSERT_TRUE(auth.Click(IDOK));
  EXPECT_TRUE(auth.WaitUntilGone());

  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "received", 3)) << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"),
            (std::vector<std::string>{"key pass\\r\\n", std::string(60, 'u') + "\\r\\n", "pa\\xC3\\x9Fwort\\r\\n"}));
  EXPECT_TRUE(install_.RecordValues("a.ovpn", "received-timeout").empty());
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  EXPECT_FALSE(PromptDialog::AnyOpen(program_->Id(), kPassphraseCaption));
  EXPECT_FALSE(PromptDialog::AnyOpen(program_->Id(), kUserAuthCaption));
  ExpectNothingSecretShown("a", status, {"key pass", "uuuu", "wort"});
}

// A password typed with the user name belongs to that run: a run that ends before the daemon asked for it
// leaves nothing that a later password prompt would get without a dialog.
TEST_F(PromptTest, APasswordHeldForARunThatEndedIsNeverSentToTheNextRun) {
  ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "1"}});
  install_.WriteConfig("a.ovpn",
                       "#fake ask 60000 Enter Auth Username:\n"
                       "#fake print Tue Dec 15 10:00:01 2026 Exiting due to fatal error\n"
                       "#fake exit 1\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow first = Connect(0, "a");
  const PromptDialog auth = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(auth.Exists());
  ASSERT_TRUE(auth.SetText(kUsernameEdit, L"alice"));
  ASSERT_TRUE(auth.SetText(kPasswordEdit, L"held secret"));
  ASSERT_TRUE(auth.Click(IDOK));
  AnswerBox(kProgramCaption, "Connecting to a has failed.");
  ASSERT_TRUE(WaitUntil([&] { return !first.Exists(); })) << ErrorSummary();

  install_.WriteConfig("a.ovpn",
                       "#fake ask 60000 Enter Auth Password:\n"
                       "#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  const StatusWindow second = Connect(0, "a");
  const PromptDialog question = WaitForDialog(kQuestionCaption);
  ASSERT_TRUE(question.Exists()) << "the earlier run's password was sent without asking";
  ASSERT_TRUE(question.SetText(kQuestionEdit, L"typed now"));
  ASSERT_TRUE(question.Click(IDOK));
  EXPECT_TRUE(second.WaitForStateLine("Current State: Connected")) << second.StateLine() << "; " << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"), (std::vector<std::string>{"alice\\r\\n", "typed now\\r\\n"}));
}

// The user name came from an auth file: the password is asked on its own, in the daemon's words.
TEST_F(PromptTest, AuthPasswordPromptAloneIsAskedOnItsOwnAndIsNotLogged) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
                       "#fake ask 60000 Enter Auth Password:\n"
                       "#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();

  const PromptDialog dialog = WaitForDialog(kQuestionCaption);
  ASSERT_TRUE(dialog.Exists());
  EXPECT_EQ(dialog.Text(kQuestionText), L"Enter Auth Password:");
  EXPECT_NE(dialog.Style(kQuestionEdit) & ES_PASSWORD, 0);
  EXPECT_FALSE(PromptDialog::AnyOpen(program_->Id(), kUserAuthCaption));
  ASSERT_TRUE(dialog.SetText(kQuestionEdit, L"only the password"));
  ASSERT_TRUE(dialog.Click(IDOK));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "received", 1)) << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"), std::vector<std::string>{"only the password\\r\\n"});
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  ExpectNothingSecretShown("a", status, {"Auth Password", "only the"});
}

// Text the daemon leaves unfinished and then waits after, which is no question the program knows: the daemon
// waits there, deaf to its exit event, so Disconnect closes its standard input and it ends at once.
TEST_F(PromptTest, DisconnectReleasesADaemonWaitingAtAPromptNobodyAnswers) {
  install_.WriteConfig("a.ovpn",
                       "#fake print 2026-12-15 21:55:16 OpenVPN 2.6.22 x86_64-w64-mingw32 [SSL (mbed TLS)] [AEAD]\n"
                       "#fake ask 120000 Type the word> \n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  ASSERT_TRUE(WaitUntil([&] { return status.LogText().find("OpenVPN 2.6.22") != std::string::npos; }))
      << ErrorSummary();
  // The program has seen the daemon go quiet after the text.
  std::this_thread::sleep_for(1s);

  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "stdin"), std::vector<std::string>{"closed"});
  EXPECT_TRUE(install_.RecordValues("a.ovpn", "received").empty());
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
  EXPECT_FALSE(PromptDialog::AnyOpen(program_->Id(), kQuestionCaption));
}

TEST_F(PromptTest, CancelStopsTheConnectionAndStillReleasesTheWaitingDaemon) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
                       "#fake ask 60000 Enter PEM pass phrase:\n"
                       "#fake wait 20000\n"
                       "#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();

  const PromptDialog dialog = WaitForDialog(kPassphraseCaption);
  ASSERT_TRUE(dialog.Exists());
  ASSERT_TRUE(dialog.SetText(kPassphraseEdit, L"typed then cancelled"));
  ASSERT_TRUE(dialog.Click(IDCANCEL));

  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"), std::vector<std::string>{"\\r\\n"});
  EXPECT_EQ(install_.RecordValues("a.ovpn", "event"), std::vector<std::string>{"signalled"});
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << "status window stays; " << ErrorSummary();
  const auto box = boxes_.WaitForBox(1s);
  EXPECT_FALSE(box.has_value()) << Describe(*box);
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);
  ExpectNothingSecretShown("a", StatusWindow(), {"typed", "cancelled"});
}

// A Disconnect from the tray while the dialog waits for the user: the dialog goes by itself, the waiting
// daemon is released with an empty answer and ends, and no error is shown for an answer nobody gave.
TEST_F(PromptTest, DisconnectWhileThePassPhraseDialogIsOpenClosesIt) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
                       "#fake ask 60000 Enter PEM pass phrase:\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  const PromptDialog dialog = WaitForDialog(kPassphraseCaption);
  ASSERT_TRUE(dialog.Exists());
  ASSERT_TRUE(dialog.SetText(kPassphraseEdit, L"half typed"));

  ASSERT_TRUE(Command(400));
  EXPECT_TRUE(dialog.WaitUntilGone()) << ErrorSummary();
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"), std::vector<std::string>{"\\r\\n"});
  EXPECT_EQ(install_.RecordValues("a.ovpn", "event"), std::vector<std::string>{"signalled"});
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  const auto box = boxes_.WaitForBox(1s);
  EXPECT_FALSE(box.has_value()) << Describe(*box);
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
}

// Today's daemon names a wrong pass phrase twice, the TLS library's reason and then its own summary, and
// exits at once: that is one failure, and every run until the attempts are used up asks afresh.
TEST_F(PromptTest, TodaysDaemonRefusingThePassPhraseAsksAgainUntilTheAttemptsAreUsedUp) {
  ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "2"}});
  install_.WriteConfig("a.ovpn",
                       "#fake print 2026-12-15 21:55:16 OpenVPN 2.6.22 x86_64-w64-mingw32 [SSL (mbed TLS)] [AEAD]\n"
                       "#fake ask 60000 Enter Private Key Password:\n"
                       "#fake raw \\r\\r\\n\n"
                       "#fake print 2026-12-15 21:55:16 tls_ctx_load_priv_file:587: PK - Given private key password "
                       "does not allow for correct decryption\n"
                       "#fake print 2026-12-15 21:55:16 Cannot load private key file [[INLINE]]\n"
                       "#fake print 2026-12-15 21:55:16 Error: private key password verification failed\n"
                       "#fake print 2026-12-15 21:55:16 Exiting due to fatal error\n"
                       "#fake exit 1\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();

  for (int attempt = 1; attempt <= 2; ++attempt) {
    const PromptDialog dialog = WaitForDialog(kPassphraseCaption);
    ASSERT_TRUE(dialog.Exists()) << "attempt " << attempt;
    ASSERT_TRUE(dialog.SetText(kPassphraseEdit, L"wrong"));
    ASSERT_TRUE(dialog.Click(IDOK));
    EXPECT_TRUE(dialog.WaitUntilGone());
    ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", attempt)) << ErrorSummary();
  }
  const MessageBoxSeen box = ExpectBox(kProgramCaption, "Connecting to a has failed.");
  ASSERT_NE(box.window, nullptr);
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 2u);
  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"), (std::vector<std::string>{"wrong\\r\\n", "wrong\\r\\n"}));
  EXPECT_EQ(status.StateLine(), "Current State: Failed to connect");
  EXPECT_TRUE(MessageBoxWatcher::Press(box, IDOK));
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << "status window not closed after OK";
}

// A daemon that asks and then stops reading: the answers fill its input pipe and a write waits. That wait
// holds no lock the rest of the program needs, so the menu, Disconnect and the windows go on, and the stop
// ends the daemon and with it the waiting write.
TEST_F(PromptTest, ADaemonThatStopsReadingBlocksNothingButItsOwnAnswer) {
  constexpr int kPrompts = 40;  // answers of 126 bytes and their line ends: more than the pipe's 4,096
  std::string script;
  for (int prompt = 0; prompt < kPrompts; ++prompt) script += "#fake raw Enter PEM pass phrase:\n#fake wait 200\n";
  install_.WriteConfig("a.ovpn", script + "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  const std::wstring answer(126, L'p');
  int answered = 0;
  for (; answered < kPrompts; ++answered) {
    // Once a write waits on the full pipe, no further question comes.
    const PromptDialog dialog = PromptDialog::WaitFor(program_->Id(), kPassphraseCaption, 3s);
    if (!dialog.Exists()) break;
    ASSERT_TRUE(dialog.SetText(kPassphraseEdit, answer));
    ASSERT_TRUE(dialog.Click(IDOK));
    ASSERT_TRUE(dialog.WaitUntilGone());
  }
  EXPECT_GT(answered, 0);
  // The main window still answers while the write waits, and Disconnect ends the run.
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox()) << ErrorSummary();
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox()) << ErrorSummary();
}

// Two connections ask at once: each dialog runs in its own connection's thread with its own buffers.
TEST_F(PromptTest, TwoConnectionsAskAtOnceAndEachDaemonGetsItsOwnAnswer) {
  for (const char* name : {"a.ovpn", "b.ovpn"}) {
    install_.WriteConfig(name,
                         "#fake ask 60000 Enter PEM pass phrase:\n"
                         "#fake print Initialization Sequence Completed\n"
                         "#fake wait\n");
  }
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow first = Connect(0, "a");
  const PromptDialog forFirst = WaitForDialog(kPassphraseCaption);
  const StatusWindow second = Connect(1, "b");
  const PromptDialog forSecond = WaitForDialog(kPassphraseCaption, forFirst.Handle());
  ASSERT_TRUE(forFirst.Exists() && forSecond.Exists());
  ASSERT_NE(forFirst.Handle(), forSecond.Handle());

  ASSERT_TRUE(forSecond.SetText(kPassphraseEdit, L"bee"));
  ASSERT_TRUE(forSecond.Click(IDOK));
  EXPECT_TRUE(second.WaitForStateLine("Current State: Connected")) << second.StateLine() << "; " << ErrorSummary();
  EXPECT_TRUE(forFirst.Exists());
  EXPECT_EQ(first.StateLine(), "Current State: Connecting");
  ASSERT_TRUE(forFirst.SetText(kPassphraseEdit, L"ay"));
  ASSERT_TRUE(forFirst.Click(IDOK));
  EXPECT_TRUE(first.WaitForStateLine("Current State: Connected")) << first.StateLine() << "; " << ErrorSummary();

  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"), std::vector<std::string>{"ay\\r\\n"});
  EXPECT_EQ(install_.RecordValues("b.ovpn", "received"), std::vector<std::string>{"bee\\r\\n"});
}

}  // namespace
}  // namespace e2e
