// Connections: start, log, stop, failures, reconnects, several at once, exit and sleep.
#include <algorithm>

#include "e2e_fixture.h"

namespace e2e {
namespace {

using ConnectionTest = E2eTest;

// Counts lines, not occurrences: a line that holds `part` twice counts once. Scenarios with two
// runs in one window wait for a count of 2 to know that the second run got as far as the first.
std::size_t CountLinesWith(const std::string& text, const std::string& part) {
  const auto lines = NonEmptyLines(text);
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// Ends every line, the last one included, so {"x", "y"} becomes "x\r\ny\r\n". Compared with the
// bytes of a log file, it also checks that the file does not stop in the middle of a line.
std::string WithCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Expected after a run that was told to stop. None of the scripts below print it through `#fake
// print`, so a scenario that compares whole logs has to add it to the script's own lines.
const char* const kStopLine = "SIGTERM[hard,] received, process exiting";

// Follows one connection through its whole life: start, Connecting, Connected, disconnect. The
// script mixes three kinds of output (a CRLF line, a line ended by LF alone, one on standard
// error) and pauses 2500 ms before the completion line, which keeps the connection in Connecting
// long enough for the first checks.
TEST_F(ConnectionTest, ConnectLogsEveryLineAndDisconnectStopsTheDaemon) {
  install_.WriteConfig("a.ovpn",
                       "client\n"
                       "remote vpn.example 1194\n"
                       "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
                       "#fake printlf Tue Dec 15 10:00:01 2026 a line ended by LF alone\n"
                       "#fake stderr Tue Dec 15 10:00:01 2026 a warning on standard error\n"
                       "#fake wait 2500\n"
                       "#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();

  // While the daemon works towards the tunnel the window is shown.
  EXPECT_TRUE(WaitUntil([&] { return CountLinesWith(status.LogText(), "a warning on standard error") == 1; }));
  // The warning is the last line before the script's pause, so once it is in the window the state
  // cannot have moved on to Connected yet.
  EXPECT_EQ(status.StateLine(), "Current State: Connecting");
  EXPECT_TRUE(status.Visible());

  ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return !status.Visible(); })) << "the window stays shown once connected";

  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "cmdline", 1));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").front(),
            "openvpn --service quentagui_exit_event_0 0 --config \"a.ovpn\" --auth-retry interact --setenv IV_SSO "
            "openurl,crtext --management 127.0.0.1 PORT stdin --management-hold ");
  // The command line names "a.ovpn" without a path, so the daemon finds it only when its working
  // folder is the configuration folder.
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cwd"), std::vector<std::string>{install_.ConfigFolder()});
  std::vector<std::string> logged = {
      "Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting",
      "Tue Dec 15 10:00:01 2026 a line ended by LF alone",
      "Tue Dec 15 10:00:01 2026 a warning on standard error",
      "Tue Dec 15 10:00:02 2026 Initialization Sequence Completed",
  };
  // Compared byte for byte: all three kinds of output end up in one file, in the order they were
  // printed, and the line that came with LF alone is stored with CRLF like the others.
  EXPECT_EQ(install_.LogBytes("a"), WithCrLf(logged));

  // Command 400 disconnects the first connection, as 300 connects it; the connection's index is
  // added to either number.
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "event"), std::vector<std::string>{"signalled"});
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << "status window not destroyed; " << ErrorSummary();
  // The earlier lines must still be there, with the stop line as the single addition.
  logged.push_back(kStopLine);
  EXPECT_EQ(install_.LogBytes("a"), WithCrLf(logged));
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
  EXPECT_NE(program_->MainWindow(), nullptr);
}

// Disconnects before the completion line has come. The script waits 5000 ms after its first line,
// and the disconnect has to fall within that pause.
TEST_F(ConnectionTest, DisconnectWhileConnectingEndsQuietly) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
                       "#fake wait 5000\n"
                       "#fake print Tue Dec 15 10:00:05 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  // A second connect of a running connection starts no second daemon.
  ASSERT_TRUE(Command(300));
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  // Exactly one line means the daemon is running and has reached its pause. A disconnect sent
  // before that could meet a start that is not finished, which is another scenario.
  ASSERT_TRUE(WaitUntil([&] { return NonEmptyLines(status.LogText()).size() == 1; })) << ErrorSummary();

  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "event"), std::vector<std::string>{"signalled"});
  // Two connect commands were sent, the bare 300 and the one from Connect, yet one daemon run is
  // recorded.
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);
  // A stop the user asked for is no failure: the window just goes, without a message.
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  // The absence of a message can only be checked by waiting: a box that opens within this second
  // fails the scenario.
  const auto box = boxes_.WaitForBox(1s);
  // GoogleTest evaluates the streamed text only when the check fails, and it fails only when `box`
  // holds a value, so an empty optional is not dereferenced.
  EXPECT_FALSE(box.has_value()) << Describe(*box);
}

// The daemon ends by itself after the completion line was seen. That makes the outcome "was
// terminated" instead of "has failed", and the connection is not started again.
TEST_F(ConnectionTest, DaemonEndingWhileConnectedIsReportedAsTerminated) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n"
                       "#fake print Tue Dec 15 10:05:00 2026 Exiting due to fatal error\n"
                       "#fake exit 1\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();

  // The box is left open here and pressed further down, because the state of the window is checked
  // while the message is still up. Where nothing needs checking in between, AnswerBox does both
  // steps.
  const MessageBoxSeen box = ExpectBox(kProgramCaption, "Connection to a was terminated.");
  ASSERT_NE(box.window, nullptr);
  // The window comes forward with the outcome while the message is up; its buttons are off.
  EXPECT_EQ(status.StateLine(), "Current State: Disconnected");
  EXPECT_TRUE(status.Visible());
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(status.Handle(), kDisconnectButton)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(status.Handle(), kReconnectButton)));
  EXPECT_TRUE(MessageBoxWatcher::Press(box, IDOK));

  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << "status window not closed after OK";
  // No exit event was recorded: the daemon went on its own and was not told to stop.
  EXPECT_TRUE(install_.RecordValues("a.ovpn", "event").empty());
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u) << "the connection was started again";
  EXPECT_TRUE(program_->Running());
}

// Each run prints the refusal and exits with 1. With `passphrase_attempts` at 3 the first run is
// followed by two more, and only then does the failure message appear.
TEST_F(ConnectionTest, AuthenticationFailureIsRetriedUntilTheAttemptsAreUsedUp) {
  ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "3"}});
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
                       "#fake print Tue Dec 15 10:00:01 2026 AUTH: Received AUTH_FAILED control message\n"
                       "#fake exit 1\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();

  const MessageBoxSeen box = ExpectBox(kProgramCaption, "Connecting to a has failed.");
  ASSERT_NE(box.window, nullptr);
  // Counted while the message is still open, so all three runs came before it, and none ended
  // without a message of its own being due first.
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 3u);
  EXPECT_EQ(install_.RecordValues("a.ovpn", "exit").size(), 3u);
  EXPECT_EQ(status.StateLine(), "Current State: Failed to connect");
  // The retries reuse the first run's window.
  EXPECT_EQ(FindProcessWindow(program_->Id(), "#32770", "CorVix Connection (a)"), status.Handle());
  EXPECT_TRUE(status.Visible());
  EXPECT_TRUE(MessageBoxWatcher::Press(box, IDOK));
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << "status window not closed after OK";

  // The connection is Disconnected again: a new connect starts a fresh round of attempts.
  ASSERT_TRUE(Command(300));
  AnswerBox(kProgramCaption, "Connecting to a has failed.");
  // The records of both rounds add up: 3 runs from the first connect and 3 from this one. A count
  // of attempts carried over from the first round would give fewer than 6.
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 6u);
}

// Today's daemon reports a refused password as a control message, with or without the server's reason.
TEST_F(ConnectionTest, TodaysAuthenticationFailureTextsAreRetriedToo) {
  // Two attempts are enough to tell a retry from a single run, and keep the scenario short.
  ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "2"}});
  // The order matters: a case's position here is also the index passed to Connect, so "a.ovpn" has
  // to be entry 0 and "b.ovpn" entry 1.
  const struct {
    const char* file;
    const char* name;
    const char* refusal;
  } cases[] = {
      {"a.ovpn", "a", "AUTH: Received control message: AUTH_FAILED"},
      {"b.ovpn", "b", "AUTH: Received control message: AUTH_FAILED,Invalid username or password"},
  };
  for (const auto& c : cases) {
    // The script ends with exit code 0, so the failure has to be recognised from the refusal line
    // and not from how the process ended.
    install_.WriteConfig(c.file, std::string("#fake print 2026-12-15 21:55:16 ") + c.refusal +
                                     "\n#fake print 2026-12-15 21:55:16 SIGTERM[soft,auth-failure] received, "
                                     "process exiting\n#fake exit 0\n");
  }
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  for (unsigned index = 0; index < 2; ++index) {
    const auto& c = cases[index];
    const StatusWindow status = Connect(index, c.name);
    ASSERT_TRUE(status.Exists()) << ErrorSummary();
    AnswerBox(kProgramCaption, std::string("Connecting to ") + c.name + " has failed.");
    // Records are kept for each configuration, so both cases expect 2. The attempts that "a" used
    // up do not shorten the round of "b".
    EXPECT_EQ(install_.RecordValues(c.file, "cmdline").size(), 2u) << c.refusal;
  }
}

// The daemon restarts its tunnel without ending. The pause of 2500 ms after the restart line holds
// the Reconnecting state long enough to be seen.
TEST_F(ConnectionTest, ProcessRestartingGoesThroughReconnectingBackToConnected) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n"
                       "#fake print Tue Dec 15 10:01:00 2026 SIGUSR1[soft,ping-restart] received, process restarting\n"
                       "#fake wait 2500\n"
                       "#fake print Tue Dec 15 10:01:05 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  // Connect is used instead of ConnectAndWait because the restart line follows the first
  // completion line at once: the first Connected state may be over before a wait could notice it.
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  EXPECT_TRUE(status.WaitForStateLine("Current State: Reconnecting")) << status.StateLine();
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine();
  // One completion line from before the restart and one from after it.
  EXPECT_TRUE(WaitUntil([&] { return CountLinesWith(status.LogText(), kConnectedMarker) == 2; }));
  // The same daemon run throughout; a reconnect does not bring the window back.
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);
  EXPECT_FALSE(status.Visible());
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

// The button stops the running daemon through its exit event and starts a new one, while the
// window and its text stay.
TEST_F(ConnectionTest, ReconnectButtonRestartsTheDaemonInTheSameWindow) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
                       "#fake print Tue Dec 15 10:00:01 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectAndWait(0, "a");
  ASSERT_TRUE(status.Exists());

  ASSERT_TRUE(status.Click(kReconnectButton));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "cmdline", 2)) << ErrorSummary();
  // A single value: the first run was signalled, and the second has not been asked to stop.
  EXPECT_EQ(install_.RecordValues("a.ovpn", "event"), std::vector<std::string>{"signalled"});
  // Both conditions are needed. The state line alone could still be the first run's Connected, and
  // the log line alone does not show that the state has followed it.
  EXPECT_TRUE(WaitUntil([&] {
    return CountLinesWith(status.LogText(), kConnectedMarker) == 2 && status.StateLine() == "Current State: Connected";
  })) << status.StateLine();

  // One window kept both runs: the first run's lines, its stop line, then the second run's.
  EXPECT_EQ(FindProcessWindow(program_->Id(), "#32770", "CorVix Connection (a)"), status.Handle());
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(status.Handle(), kDisconnectButton)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(status.Handle(), kReconnectButton)));
  EXPECT_EQ(NonEmptyLines(status.LogText()),
            (std::vector<std::string>{"Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting",
                                      "Tue Dec 15 10:00:01 2026 Initialization Sequence Completed", kStopLine,
                                      "Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting",
                                      "Tue Dec 15 10:00:01 2026 Initialization Sequence Completed"}));
  // log_append "0": the log file starts afresh with each run.
  EXPECT_EQ(install_.LogBytes("a"), WithCrLf({"Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting",
                                              "Tue Dec 15 10:00:01 2026 Initialization Sequence Completed"}));
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 1; }));
}

// Each script prints lines that carry its own connection's name, so output that went to the wrong
// log would show. The exit is tried twice, first answered with No, which must change nothing, then
// with Yes.
TEST_F(ConnectionTest, TwoConnectionsRunApartAndExitAsksFirst) {
  install_.WriteConfig("a.ovpn", "#fake print connection a starting\n#fake print a: " + std::string(kConnectedMarker) +
                                     "\n#fake wait\n");
  install_.WriteConfig("b.ovpn", "#fake print connection b starting\n#fake print b: " + std::string(kConnectedMarker) +
                                     "\n#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow first = ConnectAndWait(0, "a");
  const StatusWindow second = ConnectAndWait(1, "b");
  ASSERT_TRUE(first.Exists() && second.Exists());
  EXPECT_NE(first.Handle(), second.Handle());
  // One thread serves every window: no connection brings a window thread of its own.
  const DWORD mainThread = GetWindowThreadProcessId(program_->MainWindow(), nullptr);
  EXPECT_EQ(GetWindowThreadProcessId(first.Handle(), nullptr), mainThread);
  EXPECT_EQ(GetWindowThreadProcessId(second.Handle(), nullptr), mainThread);

  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "cmdline", 1) && WaitForRecordLines("b.ovpn", "cmdline", 1));
  // The number at the end of the event name is the connection's index, 0 for "a" and 1 for "b".
  // With separate events one daemon can be stopped while the other runs on.
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").front(),
            "openvpn --service quentagui_exit_event_0 0 --config \"a.ovpn\" --auth-retry interact --setenv IV_SSO "
            "openurl,crtext --management 127.0.0.1 PORT stdin --management-hold ");
  EXPECT_EQ(install_.RecordValues("b.ovpn", "cmdline").front(),
            "openvpn --service quentagui_exit_event_1 0 --config \"b.ovpn\" --auth-retry interact --setenv IV_SSO "
            "openurl,crtext --management 127.0.0.1 PORT stdin --management-hold ");
  EXPECT_EQ(install_.LogBytes("a"), WithCrLf({"connection a starting", "a: " + std::string(kConnectedMarker)}));
  EXPECT_EQ(install_.LogBytes("b"), WithCrLf({"connection b starting", "b: " + std::string(kConnectedMarker)}));

  const std::string question =
      "There are still active connections that will be closed if you exit CorVix GUI.\n\nAre you sure you want to "
      "exit?";
  ASSERT_TRUE(Command(223));
  AnswerBox("Exit OpenVPN", question, IDNO);
  EXPECT_TRUE(program_->Running());
  EXPECT_NE(program_->MainWindow(), nullptr);
  EXPECT_EQ(first.StateLine(), "Current State: Connected");
  EXPECT_EQ(second.StateLine(), "Current State: Connected");
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 2);
  // After the No neither the states nor the number of daemons may change, and the exit event must
  // not have been signalled even for a moment.
  EXPECT_TRUE(install_.RecordValues("a.ovpn", "event").empty());

  ASSERT_TRUE(Command(223));
  AnswerBox("Exit OpenVPN", question, IDYES);
  // Empty when the program did not end in time, which is why it is checked before the exit code is
  // read.
  const auto exitCode = program_->WaitForExit();
  ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
  EXPECT_EQ(*exitCode, 0u);
  EXPECT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1) && WaitForRecordLines("b.ovpn", "exit", 1));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "event"), std::vector<std::string>{"signalled"});
  EXPECT_EQ(install_.RecordValues("b.ovpn", "event"), std::vector<std::string>{"signalled"});
  EXPECT_TRUE(WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }));
}

// A suspend stops the daemon as a disconnect does, but the window stays and shows Suspended, so
// that the resume can start a second run in it.
TEST_F(ConnectionTest, SuspendStopsTheDaemonAndResumeStartsItAgain) {
  ResetSettings({{"enable_auto_connect", "0"}, {"disconnect_on_suspend", "1"}});
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectAndWait(0, "a");
  ASSERT_TRUE(status.Exists());

  ASSERT_TRUE(program_->PostPowerBroadcast(PBT_APMSUSPEND));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  // Read before the resume, so the value belongs to the first run.
  EXPECT_EQ(install_.RecordValues("a.ovpn", "event"), std::vector<std::string>{"signalled"});
  EXPECT_TRUE(status.WaitForStateLine("Current State: Suspended")) << status.StateLine();
  EXPECT_TRUE(status.Exists());

  ASSERT_TRUE(program_->PostPowerBroadcast(PBT_APMRESUMESUSPEND));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "cmdline", 2)) << ErrorSummary();
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine();
  EXPECT_EQ(FindProcessWindow(program_->Id(), "#32770", "CorVix Connection (a)"), status.Handle());
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

// A daemon deaf to its exit event is still Suspending when the system resumes: it is stopped, and once
// it has ended the connection starts again in the same window.
TEST_F(ConnectionTest, ResumeBeforeTheDaemonHasEndedRestartsIt) {
  ResetSettings({{"enable_auto_connect", "0"}, {"disconnect_on_suspend", "1"}});
  // The daemon sleeps for 14000 ms and does not react to its exit event meanwhile. With about five
  // seconds spent in the suspend, some nine remain in which the resume meets a daemon that is
  // still running. The second run uses the same script, so it too stays connected for 14 seconds,
  // time enough for the last checks.
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n"
                       "#fake sleep 14000\n"
                       "#fake exit 0\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectAndWait(0, "a");
  ASSERT_TRUE(status.Exists());

  // The suspend gives up waiting after about five seconds, long before this daemon ends.
  ASSERT_TRUE(program_->PostPowerBroadcast(PBT_APMSUSPEND));
  // The state below must be the one the suspend leaves behind, so the main thread has to be done
  // with the suspend first.
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  // Guards the scenario itself: had the daemon already ended, the resume would be the ordinary one
  // of the scenario before, and the checks below would prove nothing new.
  ASSERT_TRUE(install_.RecordValues("a.ovpn", "exit").empty()) << "the daemon ended too early for this scenario";
  EXPECT_EQ(status.StateLine(), "Current State: Waiting for CorVix to terminate...");

  ASSERT_TRUE(program_->PostPowerBroadcast(PBT_APMRESUMESUSPEND));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "cmdline", 2)) << ErrorSummary();
  // The first daemon reached the end of its script and left with 0. One value also means that the
  // second run is still going.
  EXPECT_EQ(install_.RecordValues("a.ovpn", "exit"), std::vector<std::string>{"0"});
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine();
  EXPECT_EQ(FindProcessWindow(program_->Id(), "#32770", "CorVix Connection (a)"), status.Handle());
  const auto box = boxes_.WaitForBox(1s);
  EXPECT_FALSE(box.has_value()) << Describe(*box);
}

// Connect commands for table entries past the configurations found start
// nothing: no daemon, no window, no message; the one configuration still
// connects after them.
TEST_F(ConnectionTest, ConnectCommandPastTheConfigurationsDoesNothing) {
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:02 2026 Initialization "
                       "Sequence Completed\n#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  // Sends 301, 302 and 349. With a single configuration only 300 has something to connect.
  for (unsigned index : {1u, 2u, 49u}) ASSERT_TRUE(Command(300 + index));
  ConnectAndWait(0, "a");
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  // An entry without a configuration has no name, so a window opened for it would carry empty
  // parentheses in its title.
  EXPECT_EQ(FindProcessWindow(program_->Id(), "#32770", "CorVix Connection ()"), nullptr);
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  EXPECT_EQ(install_.RecordValues("a.ovpn", "exit").size(), 0u);
  // The disconnect still reaches the real connection after the stray commands.
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
}

}  // namespace
}  // namespace e2e
