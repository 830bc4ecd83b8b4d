// Start-up: settings defaults, command-line errors, refusals and the daemon version probe.
#include <windows.h>

#include <functional>
#include <vector>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// The path carries no trailing backslash unless the folder is a drive's root, so callers add the
// separator.
std::string WindowsFolder() {
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, MAX_PATH);
  return folder;
}

class StartupTest : public E2eTest {};

TEST_F(StartupTest, FirstStartWritesEveryDefaultAndConnectsTheFirstConfiguration) {
  ResetSettings({});
  install_.WriteConfig("a.ovpn", "#fake print first configuration starting\n#fake wait\n");
  install_.WriteConfig("b.ovpn", "#fake print second configuration starting\n#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());

  const std::string install = install_.Folder() + "\\";
  const std::string notepad = WindowsFolder() + "\\notepad.exe";
  const std::map<std::string, std::string> defaults = {
      {"config_dir", install + "config"},
      {"config_ext", "conf"},
      {"exe_path", install + "bin\\openvpn.exe"},
      {"log_dir", install + "log"},
      {"log_append", "0"},
      {"priority", "NORMAL_PRIORITY_CLASS"},
      {"log_viewer", notepad},
      {"editor", notepad},
      {"allow_edit", "1"},
      {"allow_service", "0"},
      {"allow_password", "1"},
      {"allow_proxy", "1"},
      {"service_only", "0"},
      {"show_balloon", "1"},
      {"silent_connection", "0"},
      {"show_script_window", "1"},
      {"disconnect_on_suspend", "1"},
      {"enable_auto_connect", "1"},
      {"daemon_start", "auto"},
      {"passphrase_attempts", "3"},
      {"connectscript_timeout", "15"},
      {"disconnectscript_timeout", "10"},
      {"preconnectscript_timeout", "10"},
      {"stall_seconds", "30"},
  };
  // A map silently drops a repeated key, so a copied entry whose key was left unchanged would make
  // 24 entries count as 23 here. A new default needs both its entry and a higher count.
  ASSERT_EQ(defaults.size(), 24u);
  EXPECT_EQ(ReadSettingsValues(), defaults);

  // Auto-connect is on by default: the first configuration, and only it, is started.
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "cmdline", 1)) << ErrorSummary();
  EXPECT_TRUE(StatusWindow::WaitFor(program_->Id(), "a").Exists());
  // Checked only after the first configuration's record has appeared; before that, an empty record
  // would merely say that no connection had been started yet.
  EXPECT_TRUE(install_.Record("b.ovpn").empty());
  EXPECT_TRUE(program_->Running());
  EXPECT_NE(program_->MainWindow(), nullptr);
}

// The name becomes the last part of the test's name, so it has to be unique within the suite and
// made of letters, digits or underscores.
struct CommandLineCase {
  const char* name;
  const char* arguments;
  const char* caption;
  std::string text;
  DWORD exitCode;
};

class CommandLineTest : public E2eTest, public ::testing::WithParamInterface<CommandLineCase> {};

// Adjacent literals are joined without a break, so only a written newline escape ends a line. The
// tabs and blanks belong to the expected text too.
const std::string kUsageText =
    "--help\t\t\t: Show this message.\n--connect cnn \t\t: Connect to \"cnn\" at startup. (extension must be "
    "included)\n\t\t\t   Example: corvixgui --connect office.ovpn\n\nOptions to override registry settings:\n"
    "--exe_path\t\t: Path to openvpn.exe.\n--config_dir\t\t: Path to dir to search for config files in.\n"
    "--ext_string\t\t: Extension on config files.\n--log_dir\t\t\t: Path to dir where log files will be saved.\n"
    "--priority_string\t\t: Priority string (See install.txt for more info).\n--append_string\t\t: 1=Append to log "
    "file. 0=Truncate logfile when connecting.\n--log_viewer\t\t: Path to log viewer.\n--editor\t\t\t: Path to "
    "config editor.\n--allow_edit\t\t: 1=Show Edit Config menu item.\n--allow_service\t\t: 1=Show Service control "
    "menu.\n--allow_password\t\t: 1=Show Change Password menu item.\n--allow_proxy\t\t: 1=Show Proxy Settings "
    "menu.\n--show_balloon\t\t: 0=Never, 1=At initial connect, 2=At every re-connect.\n--service_only\t\t: 1=Enable "
    "Service Only mode.\n--silent_connection\t\t: 1=Do not show the status dialog while connecting.\n"
    "--show_script_window\t: 0=Hide Script execution window, 1=Show it.\n--passphrase_attempts\t: Number of "
    "passphrase attempts to allow.\n--connectscript_timeout\t: Time to wait for connect script to finish.\n"
    "--disconnectscript_timeout\t: Time to wait for disconnect script to finish.\n--preconnectscript_timeout\t: "
    "Time to wait for preconnect script to finish.\n--stall_seconds\t\t: Seconds without data received before a "
    "connection shows as stalled (0=Off).\n--daemon_start\t\t: auto=Through the daemon's interactive service when "
    "it answers, service=Only through it, direct=Start the daemon itself.\n"
    "\nControl the running CorVix GUI:\n--command verb [cnn]\t: connect cnn, disconnect cnn, reconnect cnn, "
    "disconnect_all,\n\t\t\t   status cnn (prints its state) or exit.\n";

// A configuration is put in place before the launch so that the program has something it could
// connect; without it the empty record at the end would prove nothing.
TEST_P(CommandLineTest, ShowsItsMessageAndEndsWithItsExitCode) {
  const CommandLineCase& scenario = GetParam();
  install_.WriteConfig("a.ovpn", "#fake wait\n");
  ASSERT_TRUE(Launch(scenario.arguments));
  // The box has to be answered before the wait for the exit, because a message box holds up the
  // code that shows it until it is closed.
  AnswerBox(scenario.caption, scenario.text);
  const auto exitCode = program_->WaitForExit();
  ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
  EXPECT_EQ(*exitCode, scenario.exitCode);
  EXPECT_TRUE(install_.Record("a.ovpn").empty()) << "the daemon ran although start-up ended";
}

// Help takes effect even after a complete option and is the one case that ends with 2; the errors
// end with 0. In "--log_dir --help" the second word is not taken as the first one's value, so the
// error names --log_dir. In "--log_dir logs stray" the word logs is used up as the parameter, and
// stray is left where an option is expected.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(CommandLineCase{"Help", "--exe_path x.exe --help", "CorVix GUI Usage", kUsageText, 2},
                      CommandLineCase{"UnknownOption", "--bogus", kProgramCaption,
                                      "Options error: Unrecognized option or missing parameter(s): --bogus\n"
                                      "Use ZevIROroz --help for more info.",
                                      0},
                      CommandLineCase{"OptionWithoutParameter", "--log_dir --help", kProgramCaption,
                                      "Options error: Unrecognized option or missing parameter(s): --log_dir\n"
                                      "Use ZevIROroz --help for more info.",
                                      0},
                      CommandLineCase{
                          "StrayArgument", "--log_dir logs stray", kProgramCaption,
                          "I'm trying to parse \"stray\" as an --option parameter but I don't see a leading '--'", 0}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  std::function<void(const Installation&)> prepare;
  const char* arguments;
  std::string text;  // empty: no message at all
};

class StartupRefusalTest : public E2eTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  // The parameter list is built before a fixture object exists, so the cases cannot capture an
  // installation; they are handed this test's own one here.
  void Prepare() { GetParam().prepare(install_); }
};

TEST_P(StartupRefusalTest, EndsWithExitCodeOne) {
  const RefusalCase& scenario = GetParam();
  install_.WriteConfig("a.ovpn", "#fake wait\n");
  // A fatal assertion in a helper leaves only that helper. This wrapper ends the test too, so the
  // program is not launched on a half-prepared installation.
  ASSERT_NO_FATAL_FAILURE(Prepare());
  ASSERT_TRUE(Launch(scenario.arguments));
  if (!scenario.text.empty()) AnswerBox(kProgramCaption, scenario.text);
  const auto exitCode = program_->WaitForExit();
  ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
  EXPECT_EQ(*exitCode, 1u);
  // Counted after the program has ended, so a second message shown after the first was answered
  // would make the count 2 and fail.
  EXPECT_EQ(boxes_.History().size(), scenario.text.empty() ? 0u : 1u);
  EXPECT_TRUE(install_.Record("a.ovpn").empty()) << "a connection was started although start-up ended";
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, StartupRefusalTest,
    ::testing::Values(
        RefusalCase{"MissingSettingsKey", [](const Installation&) { DeleteSettingsKey(); }, "",
                    "Error opening registry for reading (HKLM\\SOFTWARE\\CorVix).\n CorVix is probably not installed"},
        RefusalCase{"ZeroPassphraseAttempts",
                    [](const Installation& install) {
                      ResetSettingsKey(install.Folder(), {{"enable_auto_connect", "0"}, {"passphrase_attempts", "0"}});
                    },
                    "", "Registry value \"passphrase_attempts\" must be a number between 1 and 9."},
        RefusalCase{"UnknownConnectName", [](const Installation&) {}, "--connect A.OVPN --connect nope.ovpn",
                    "Cannot find requested config to autostart: nope.ovpn"},
        RefusalCase{"SilentDaemon", [](const Installation& install) { install.SetDaemonVersionLine(""); }, "", ""}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Waiting for the first instance's main window fixes the roles: the later start must be the
// refused one, and the first must come through with its window still there.
TEST_F(StartupTest, SecondInstanceIsRefused) {
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  Program second;
  ASSERT_TRUE(second.Start(install_.ProgramPath(), ""));
  MessageBoxWatcher secondBoxes;
  secondBoxes.Watch(second.Id());
  const auto box = secondBoxes.WaitForBox();
  ASSERT_TRUE(box.has_value()) << "the second instance showed no message";
  EXPECT_EQ(box->caption, kProgramCaption);
  EXPECT_EQ(box->text, "CorVix GUI is already running.");
  EXPECT_TRUE(MessageBoxWatcher::Press(*box, IDOK));
  const auto exitCode = second.WaitForExit();
  ASSERT_TRUE(exitCode.has_value());
  EXPECT_EQ(*exitCode, 1u);
  EXPECT_TRUE(program_->Running());
  EXPECT_NE(program_->MainWindow(), nullptr);
}

// A logon shortcut and a user's click a moment apart: exactly one instance stays, the other is refused.
TEST_F(StartupTest, TwoStartsAtOnceLeaveExactlyOneInstance) {
  install_.WriteConfig("a.ovpn", "#fake wait\n");
  // Both starts are still probing the daemon when the other looks for a running instance.
  SetEnvironmentVariableA("FAKE_OPENVPN_VERSION_DELAY_MS", "1000");
  Program second;
  Program* programs[] = {program_.get(), &second};
  for (Program* program : programs) ASSERT_TRUE(program->Start(install_.ProgramPath(), ""));
  MessageBoxWatcher watchers[2];
  for (int i = 0; i < 2; ++i) watchers[i].Watch(programs[i]->Id());

  std::vector<int> refused;
  // Called again and again by WaitUntil, hence the zero wait for a box: an instance that shows
  // none must not hold up the look at the other. Closing the refusal here lets the refused
  // instance end, and refused lives outside so that it keeps what an earlier call found.
  const auto settled = [&] {
    for (int i = 0; i < 2; ++i) {
      if (const auto box = watchers[i].WaitForBox(Milliseconds(0))) {
        EXPECT_EQ(box->caption, kProgramCaption);
        EXPECT_EQ(box->text, "CorVix GUI is already running.");
        EXPECT_TRUE(MessageBoxWatcher::Press(*box, IDOK));
        refused.push_back(i);
      }
    }
    int done = 0;
    // An instance counts once it has a main window or has ended. The condition adds 0 or 1, so one
    // open window and one ended process give 2.
    for (Program* program : programs) done += program->MainWindow() != nullptr || !program->Running();
    return done == 2;
  };
  // Kept in a variable so that the delay is removed before an assertion can leave the test;
  // programs started later from this process would otherwise inherit it.
  const bool bothSettled = WaitUntil(settled);
  SetEnvironmentVariableA("FAKE_OPENVPN_VERSION_DELAY_MS", nullptr);
  ASSERT_TRUE(bothSettled) << "an instance neither opened its window nor ended";
  ASSERT_EQ(refused.size(), 1u) << "instances refused: " << refused.size();

  // front() relies on the size asserted just above. With two instances the other index is 1 minus
  // the refused one: if 0 was refused, 1 is the winner.
  Program& loser = *programs[refused.front()];
  Program& winner = *programs[1 - refused.front()];
  const auto exitCode = loser.WaitForExit();
  ASSERT_TRUE(exitCode.has_value());
  EXPECT_EQ(*exitCode, 1u);
  EXPECT_TRUE(winner.Running());
  EXPECT_NE(winner.MainWindow(), nullptr);
}

// "OpenVPN 2.0_beta5 ...": 2 and 0 at positions 8 and 10, "beta" followed by 5 and a blank.
TEST_F(StartupTest, OlderDaemonRunsWithoutServiceOptionAndStopsThroughTheFixedEvent) {
  const std::string versionLine = "OpenVPN 2.0_beta5 x86_64-w64-mingw32 [SSL] [LZO] built on Feb 10 2005";
  // "OpenVPN " fills positions 0 to 7. Checking the literal first makes an edit that shifts the
  // digits fail here and not as a puzzling difference in the program's behaviour.
  ASSERT_EQ(versionLine[8], '2');
  ASSERT_EQ(versionLine[10], '0');
  install_.SetDaemonVersionLine(versionLine);
  // Such a daemon announces the tunnel with the ARP flush line only.
  install_.WriteConfig("a.ovpn", "#fake print Thu Feb 10 10:00:00 2005 Successful ARP Flush\n#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine();
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "cmdline", 1));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").front(), "openvpn --config \"a.ovpn\" ");
  // Looked at before the command is sent, so that the single entry found afterwards is known to
  // have come after it.
  EXPECT_TRUE(install_.RecordValues("a.ovpn", "event").empty()) << "the fixed event should exist";

  ASSERT_TRUE(Command(400));
  EXPECT_TRUE(WaitForRecordLines("a.ovpn", "event", 1));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "event"), std::vector<std::string>{"signalled"});
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << "status window still there";
}

}  // namespace
}  // namespace e2e
