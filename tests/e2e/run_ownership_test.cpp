// One owner for each connection run: a second request while a start, run or restart is in progress,
// stops that must not turn into restarts, and the program's end with daemons still ending.
#include <chrono>
#include <filesystem>

#include "e2e_fixture.h"

namespace e2e {
namespace {

const char* const kLogOptionQuestion =
    "You have \"log\" or \"log-append\" in your CorVix config file. These options should not be used with CorVix "
    "GUI as they prevents CorVix GUI from reading the log output of CorVix which is necessary for correct "
    "operation of CorVix GUI. The log is always written to a logfile when CorVix GUI is beeing used anyway, so you "
    "should remove this option.\n\nDo you want to proceed connecting anyway?";
const char* const kExitQuestion =
    "There are still active connections that will be closed if you exit CorVix GUI.\n\nAre you sure you want to "
    "exit?";

constexpr UINT kTrayCallback = WM_APP + 1;

class RunOwnershipTest : public E2eTest {
 protected:
  // A configuration with a "log" option connected: the start asks first, and so does every restart.
  void ConnectWithTheLogOptionQuestion(StatusWindow& status) {
    install_.WriteConfig("a.ovpn",
                         "log a-daemon.log\n"
                         "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n"
                         "#fake wait\n");
    ASSERT_TRUE(LaunchAndWaitForMainWindow());
    ASSERT_TRUE(Command(300));
    AnswerBox(kProgramCaption, kLogOptionQuestion, IDYES);
    status = WaitForStatusWindow("a");
    ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  }
};

// The daemon retried by itself after an authentication failure and came up: the user's Disconnect
// ends the connection and starts nothing.
TEST_F(RunOwnershipTest, DisconnectAfterARecoveredAuthenticationFailureDoesNotReconnect) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 AUTH: Received AUTH_FAILED control message\n"
                       "#fake print Tue Dec 15 10:00:05 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectAndWait(0, "a");
  ASSERT_TRUE(status.Exists());

  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  // The run closes its window last: once it is gone, any retry it asked for is queued to the main window,
  // and once the about box has come through, that retry's daemon would already have been created.
  ASSERT_TRUE(WaitUntil([&] { return !status.Exists(); })) << "status window kept; " << ErrorSummary();
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 0) << "the Disconnect started the daemon again";
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u) << "the Disconnect started the daemon again";
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

// A Disconnect settles a moment after its daemon has ended (its window closes), and a Connect that comes
// right behind a Disconnect, while the daemon is still ending, is carried out once the stop has settled.
TEST_F(RunOwnershipTest, ADisconnectSettlesAtOnceAndAConnectRightBehindItConnects) {
  // Today's daemon with the program's channel: the balloon waits a moment for the channel's address, and the
  // stop must not wait with it.
  install_.WriteConfig("a.ovpn",
                       std::string("#fake management\n") + kTodaysVersionScript + kConnectedScript + "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow first = ConnectAndWait(0, "a");
  ASSERT_TRUE(first.Exists());
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  const auto daemonEnded = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return !first.Exists(); })) << ErrorSummary();
  const auto settled = std::chrono::steady_clock::now() - daemonEnded;
  EXPECT_LT(settled, 300ms) << "settled " << std::chrono::duration_cast<std::chrono::milliseconds>(settled).count()
                            << " ms after the daemon's end";

  const StatusWindow second = ConnectAndWait(0, "a");
  ASSERT_TRUE(second.Exists());
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(Command(300));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 2)) << ErrorSummary();
  ASSERT_TRUE(WaitUntil([&] { return !second.Exists(); })) << ErrorSummary();
  const StatusWindow third = WaitForStatusWindow("a");
  ASSERT_TRUE(third.Exists()) << "the Connect was dropped; " << ErrorSummary();
  EXPECT_TRUE(third.WaitForStateLine("Current State: Connected")) << third.StateLine() << "; " << ErrorSummary();
  // One start for the one Connect: a later one would have made its daemon once the about box came through.
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 3u);
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

// While a Reconnect's next run waits on the log-option question, Connect and the tray's double click
// are ignored: one restart, two runs in all.
TEST_F(RunOwnershipTest, ConnectWhileARestartWaitsOnItsQuestionIsIgnored) {
  StatusWindow status;
  ASSERT_NO_FATAL_FAILURE(ConnectWithTheLogOptionQuestion(status));

  ASSERT_TRUE(status.Click(kReconnectButton));
  const MessageBoxSeen question = ExpectBox(kProgramCaption, kLogOptionQuestion);
  ASSERT_NE(question.window, nullptr);
  ASSERT_TRUE(Command(300));
  ASSERT_TRUE(PostMessageA(program_->MainWindow(), kTrayCallback, 0, WM_LBUTTONDBLCLK));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << "a second start asked again";
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);

  EXPECT_TRUE(MessageBoxWatcher::Press(question, IDYES));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "cmdline", 2)) << ErrorSummary();
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine();
  // Everything posted so far has been handled once the about box comes through; a third start would have
  // created its daemon by then.
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 2u);
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  EXPECT_EQ(FindProcessWindow(program_->Id(), "#32770", "CorVix Connection (a)"), status.Handle());
}

// While a Reconnect's next run waits on its question, the configuration folder gains a file the scan lists
// first and the tray is double-clicked: the rescan waits, and the restart starts its own configuration.
TEST_F(RunOwnershipTest, ADoubleClickWithAChangedFolderWhileARestartWaitsStartsTheRightConfiguration) {
  std::error_code error;
  std::filesystem::create_directories(install_.ConfigFolder() + "\\sub", error);
  ASSERT_FALSE(error) << error.message();
  install_.WriteConfig("sub\\a.ovpn",
                       "log a-daemon.log\n"
                       "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  AnswerBox(kProgramCaption, kLogOptionQuestion, IDYES);
  const StatusWindow status = WaitForStatusWindow("a");
  ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();

  ASSERT_TRUE(status.Click(kReconnectButton));
  const MessageBoxSeen question = ExpectBox(kProgramCaption, kLogOptionQuestion);
  ASSERT_NE(question.window, nullptr);
  // The top level is scanned before the sub-folders.
  install_.WriteConfig("b.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n#fake wait\n");
  ASSERT_TRUE(PostMessageA(program_->MainWindow(), kTrayCallback, 0, WM_LBUTTONDBLCLK));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());

  EXPECT_TRUE(MessageBoxWatcher::Press(question, IDYES));
  ASSERT_TRUE(WaitForRecordLines("sub\\a.ovpn", "cmdline", 2)) << ErrorSummary();
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine();
  EXPECT_TRUE(install_.Record("b.ovpn").empty()) << "the restart started another configuration";
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  EXPECT_EQ(FindProcessWindow(program_->Id(), "#32770", "CorVix Connection (a)"), status.Handle());
}

// An older daemon runs one connection at a time, also when the second Connect comes before the first
// connection's monitor has started.
TEST_F(RunOwnershipTest, TwoFastConnectsWithAnOlderDaemonRefuseTheSecond) {
  install_.SetDaemonVersionLine("OpenVPN 2.0_beta5 i686-pc-mingw32 [SSL] [LZO] built on Feb 10 2005");
  install_.WriteConfig("a.ovpn", "#fake print Tue Dec 15 10:00:00 2026 Successful ARP Flush\n#fake wait\n");
  install_.WriteConfig("b.ovpn", "#fake print Tue Dec 15 10:00:00 2026 Successful ARP Flush\n#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  ASSERT_TRUE(Command(301));
  AnswerBox(kProgramCaption,
            "You can only have one connection running at the same time when using an older version on CorVix than "
            "2.0-beta6.");
  const StatusWindow status = WaitForStatusWindow("a");
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline"), std::vector<std::string>{"openvpn --config \"a.ovpn\" "});
  EXPECT_TRUE(install_.RecordValues("b.ovpn", "cmdline").empty());
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
}

TEST_F(RunOwnershipTest, ExitWhileADaemonIsEndingLeavesNoDaemon) {
  install_.WriteConfig("a.ovpn", "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(ConnectAndWait(0, "a").Exists());
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(Command(223));
  AnswerBox("Exit OpenVPN", kExitQuestion, IDYES);
  const auto exitCode = program_->WaitForExit();
  ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
  EXPECT_EQ(*exitCode, 0u);
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);
}

// Exit while a Reconnect's next run waits on its question: the run does not start once the program
// is ending, and the program still ends with 0.
TEST_F(RunOwnershipTest, ExitWhileARestartWaitsStartsNoDaemon) {
  StatusWindow status;
  ASSERT_NO_FATAL_FAILURE(ConnectWithTheLogOptionQuestion(status));
  ASSERT_TRUE(status.Click(kReconnectButton));
  const MessageBoxSeen question = ExpectBox(kProgramCaption, kLogOptionQuestion);
  ASSERT_NE(question.window, nullptr);

  ASSERT_TRUE(Command(223));  // between the runs the record is Disconnected: no exit question
  ASSERT_TRUE(WaitUntil([&] { return program_->MainWindow() == nullptr; })) << ErrorSummary();
  EXPECT_TRUE(MessageBoxWatcher::Press(question, IDYES));
  const auto exitCode = program_->WaitForExit();
  ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
  EXPECT_EQ(*exitCode, 0u);
  // The program has ended: a daemon it started exists by now, and each one records its start first.
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; })) << "a daemon outlived the program";
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u) << "the restart started a daemon";
}

// The window of `processId` titled `title` other than `other`.
HWND FindOtherWindow(DWORD processId, const char* title, HWND other) {
  for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", title); window;
       window = FindWindowExA(nullptr, window, "#32770", title)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId && window != other) return window;
  }
  return nullptr;
}

// A Connect while the message about the previous run's end is still open starts a new run in a window
// of its own; closing the old message then closes the old window only.
TEST_F(RunOwnershipTest, TheEndOfARunClosesItsOwnWindowNotTheNextRuns) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n"
                       "#fake sleep 1500\n"
                       "#fake exit 1\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow first = Connect(0, "a");
  ASSERT_TRUE(first.Exists()) << ErrorSummary();
  const MessageBoxSeen firstEnd = ExpectBox(kProgramCaption, "Connection to a was terminated.");
  ASSERT_NE(firstEnd.window, nullptr);

  ASSERT_TRUE(Command(300));
  HWND secondWindow = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (secondWindow = FindOtherWindow(program_->Id(), "CorVix Connection (a)", first.Handle())) != nullptr; }))
      << "no window for the new run; " << ErrorSummary();
  const StatusWindow second(secondWindow);
  ASSERT_TRUE(second.WaitForStateLine("Current State: Connected")) << second.StateLine() << "; " << ErrorSummary();

  EXPECT_TRUE(MessageBoxWatcher::Press(firstEnd, IDOK));
  EXPECT_TRUE(WaitUntil([&] { return !first.Exists(); })) << "the ended run's window stayed";
  EXPECT_TRUE(second.Exists()) << "the ended run closed the new run's window";

  AnswerBox(kProgramCaption, "Connection to a was terminated.");
  EXPECT_TRUE(WaitUntil([&] { return !second.Exists(); }));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 2u);
}

// An exit event of the same name that is still open somewhere and signalled (a daemon of an earlier
// run that has not let go of it) must not end the new run at once.
TEST_F(RunOwnershipTest, AStaleSignalledExitEventDoesNotEndANewRun) {
  install_.WriteConfig("a.ovpn", "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n#fake wait\n");
  HANDLE stale = CreateEventA(nullptr, TRUE, TRUE, "quentagui_exit_event_0");
  ASSERT_NE(stale, nullptr);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectAndWait(0, "a");
  // The event is manual-reset: had the new run not cleared it, it would still be set now, and the daemon
  // waiting on it would have ended.
  EXPECT_EQ(WaitForSingleObject(stale, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the stale stop is still set";
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  EXPECT_EQ(status.StateLine(), "Current State: Connected");
  EXPECT_TRUE(install_.RecordValues("a.ovpn", "exit").empty()) << "the daemon saw a stale stop";

  ASSERT_TRUE(Command(400));
  EXPECT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); }));
  CloseHandle(stale);
}

}  // namespace
}  // namespace e2e
