// The batch scripts beside a configuration: <name>_pre.bat before the daemon starts, <name>_up.bat once
// the tunnel is up, <name>_down.bat before the daemon is told to exit; their time-outs and messages.
#include <filesystem>

#include "command_caller.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

constexpr UINT kTrayCallback = WM_APP + 1;  // the tray icon's notifications

const char* const kConnectedConfig =
    "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
    "#fake print Tue Dec 15 10:00:01 2026 Initialization Sequence Completed\n"
    "#fake wait\n";

class ScriptTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    const std::string tool = PathFromEnvironment("SCRIPT_TOOL_EXE");
    ASSERT_FALSE(tool.empty());
    std::error_code error;
    std::filesystem::create_directories(install_.Folder() + "\\tools", error);
    std::filesystem::copy_file(tool, Tool(), error);
    ASSERT_FALSE(error) << "cannot copy " << tool << ": " << error.message();
  }

  std::string Tool() const { return install_.Folder() + "\\tools\\scripttool.exe"; }

  // Script settings: no console windows, and the given time-outs.
  void UseScriptSettings(const std::string& pre, const std::string& up, const std::string& down,
                         std::map<std::string, std::string> more = {}) {
    more["enable_auto_connect"] = "0";
    more["show_script_window"] = "0";
    more["preconnectscript_timeout"] = pre;
    more["connectscript_timeout"] = up;
    more["disconnectscript_timeout"] = down;
    ResetSettings(more);
  }

  // A batch file in `folder` whose lines run the script tool (each line: the tool's arguments), or,
  // for lines starting with "!", the line itself.
  void WriteScript(const std::string& folder, const std::string& fileName, const std::vector<std::string>& lines) {
    std::string text = "@echo off\r\n";
    for (const std::string& line : lines) {
      if (line[0] == '!') {
        text += line.substr(1);
      } else {
        text += '"';
        text += Tool();
        text += "\" ";
        text += line;
      }
      text += "\r\n";
    }
    WriteWholeFile(folder + "\\" + fileName, text);
  }

  // The lines the scripts noted in <folder>\events.txt.
  std::vector<std::string> Events(const std::string& folder) const {
    return NonEmptyLines(ReadWholeFile(folder + "\\events.txt").value_or(""));
  }
  bool WaitForEvent(const std::string& folder, const std::string& event) const {
    return WaitUntil([&] {
      const auto events = Events(folder);
      return std::find(events.begin(), events.end(), event) != events.end();
    });
  }
  void Go(const std::string& folder, const std::string& name) const { WriteWholeFile(folder + "\\" + name, "go"); }

  // Connects a, whose disconnect script notes "down" in `folder` and then waits for "go-down".
  void ConnectWithAWaitingDisconnectScript(const std::string& folder, StatusWindow& status) {
    UseScriptSettings("10", "10", "60");
    install_.WriteConfig("a.ovpn", kConnectedConfig);
    WriteScript(folder, "a_down.bat", {"note events.txt down", "waitfor go-down 50000"});
    ASSERT_TRUE(LaunchAndWaitForMainWindow());
    status = ConnectAndWait(0, "a");
    ASSERT_TRUE(status.Exists()) << ErrorSummary();
  }
};

TEST_F(ScriptTest, EachScriptRunsAtItsMoment) {
  UseScriptSettings("60", "60", "60");
  const std::string folder = install_.ConfigFolder();
  install_.WriteConfig("a.ovpn", kConnectedConfig);
  WriteScript(folder, "a_pre.bat", {"note events.txt pre", "waitfor go-pre 50000"});
  WriteScript(folder, "a_up.bat", {"note events.txt up", "waitfor go-up 50000"});
  WriteScript(folder, "a_down.bat", {"note events.txt down", "waitfor go-down 50000"});
  ASSERT_TRUE(LaunchAndWaitForMainWindow());

  // Before the daemon starts.
  ASSERT_TRUE(Command(300));
  ASSERT_TRUE(WaitForEvent(folder, "pre")) << ErrorSummary();
  EXPECT_TRUE(install_.Record("a.ovpn").empty());
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 0);
  Go(folder, "go-pre");

  // Once the daemon has reported the tunnel up, and before the connection counts as Connected.
  const StatusWindow status = WaitForStatusWindow("a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  ASSERT_TRUE(WaitForEvent(folder, "up")) << ErrorSummary();
  EXPECT_NE(install_.LogBytes("a").find("Initialization Sequence Completed"), std::string::npos);
  EXPECT_EQ(status.StateLine(), "Current State: Running Connect Script");
  Go(folder, "go-up");
  ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();

  // Before the daemon is told to exit.
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForEvent(folder, "down")) << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return status.StateLine() == "Current State: Running Disconnect Script"; }))
      << status.StateLine();
  EXPECT_TRUE(install_.RecordValues("a.ovpn", "event").empty());
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  Go(folder, "go-down");
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "event"), std::vector<std::string>{"signalled"});
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  EXPECT_EQ(Events(folder), (std::vector<std::string>{"pre", "up", "down"}));
}

// However many Disconnects a run gets, its disconnect step runs once: the tray's, then the status
// window's while the script still runs.
TEST_F(ScriptTest, TwoDisconnectsRunTheDisconnectScriptOnce) {
  const std::string folder = install_.ConfigFolder();
  StatusWindow status;
  ASSERT_NO_FATAL_FAILURE(ConnectWithAWaitingDisconnectScript(folder, status));
  ASSERT_TRUE(Command(500));
  ASSERT_TRUE(WaitUntil([&] { return status.Visible(); })) << ErrorSummary();

  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForEvent(folder, "down")) << ErrorSummary();
  ASSERT_TRUE(status.Click(kDisconnectButton));
  // Hide comes after the click on the window's own queue: once hidden, the click was handled.
  ASSERT_TRUE(status.Click(kHideButton));
  ASSERT_TRUE(WaitUntil([&] { return !status.Visible() || Events(folder).size() >= 2; })) << ErrorSummary();
  Go(folder, "go-down");
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(Events(folder), std::vector<std::string>{"down"});
  EXPECT_EQ(install_.RecordValues("a.ovpn", "event"), std::vector<std::string>{"signalled"});
}

// The tray's Disconnect and the status window's arrive at once, on two threads: still one script.
TEST_F(ScriptTest, TwoDisconnectsAtOnceRunTheDisconnectScriptOnce) {
  const std::string folder = install_.ConfigFolder();
  StatusWindow status;
  ASSERT_NO_FATAL_FAILURE(ConnectWithAWaitingDisconnectScript(folder, status));

  ASSERT_TRUE(status.Click(kDisconnectButton));
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForEvent(folder, "down")) << ErrorSummary();
  Go(folder, "go-down");
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  // Both requests were handled before the window closed and before the main thread opens the about box.
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(Events(folder), std::vector<std::string>{"down"});
}

TEST_F(ScriptTest, ConnectScriptExitCodeOneIsReportedAndTheConnectionStillComesUp) {
  UseScriptSettings("10", "30", "10");
  install_.WriteConfig("a.ovpn", kConnectedConfig);
  WriteScript(install_.ConfigFolder(), "a_up.bat", {"note events.txt up", "!exit 1"});
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();

  const MessageBoxSeen box = ExpectBox(kProgramCaption, "Connect Script failed. (exitcode=1)");
  ASSERT_NE(box.window, nullptr);
  EXPECT_EQ(status.StateLine(), "Current State: Running Connect Script");
  EXPECT_TRUE(MessageBoxWatcher::Press(box, IDOK));
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  EXPECT_EQ(Events(install_.ConfigFolder()), std::vector<std::string>{"up"});
}

TEST_F(ScriptTest, ConnectScriptOutlivingItsTimeOutIsReportedAndKeepsRunning) {
  UseScriptSettings("10", "2", "10");
  const std::string folder = install_.ConfigFolder();
  install_.WriteConfig("a.ovpn", kConnectedConfig);
  WriteScript(folder, "a_up.bat", {"note events.txt up", "waitfor go-up 30000", "note events.txt up-done"});
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();

  const MessageBoxSeen box = ExpectBox(kProgramCaption, "Connect Script failed. TimeOut after 2 sec.");
  ASSERT_NE(box.window, nullptr);
  EXPECT_EQ(Events(folder), std::vector<std::string>{"up"});
  EXPECT_TRUE(MessageBoxWatcher::Press(box, IDOK));
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  // The script was left running, not stopped: it still finishes its work.
  Go(folder, "go-up");
  EXPECT_TRUE(WaitForEvent(folder, "up-done"));
}

// The scripts' path is quoted: with an unquoted "...\my configs\a_up.bat" the system would first try a
// program "...\my.exe".
TEST_F(ScriptTest, ScriptsInAFolderWithABlankRunAndAPlantedProgramDoesNot) {
  const std::string folder = install_.Folder() + "\\my configs";
  UseScriptSettings("10", "10", "10", {{"config_dir", folder}});
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::copy_file(Tool(), install_.Folder() + "\\my.exe", error);
  ASSERT_FALSE(error) << error.message();
  WriteWholeFile(folder + "\\a.ovpn", kConnectedConfig);
  WriteLongValidCertificate(folder + "\\a.ovpn");
  WriteScript(folder, "a_pre.bat", {"note events.txt pre"});
  WriteScript(folder, "a_up.bat", {"note events.txt up"});
  WriteScript(folder, "a_down.bat", {"note events.txt down"});
  ASSERT_TRUE(LaunchAndWaitForMainWindow());

  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  ASSERT_TRUE(Command(400));
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  EXPECT_TRUE(WaitForEvent(folder, "down"));
  EXPECT_EQ(Events(folder), (std::vector<std::string>{"pre", "up", "down"}));
  EXPECT_FALSE(ReadWholeFile(install_.Folder() + "\\planted-ran.txt").has_value())
      << *ReadWholeFile(install_.Folder() + "\\planted-ran.txt");
}

// A pre-connect script that outlives its time-out holds none of the program's handles: the daemon's
// output ends when the daemon does, not when the script does.
TEST_F(ScriptTest, ALingeringPreConnectScriptDoesNotHoldTheDaemonsPipe) {
  UseScriptSettings("1", "10", "10");
  const std::string folder = install_.ConfigFolder();
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
                       "#fake exit 1\n");
  WriteScript(folder, "a_pre.bat", {"note events.txt pre", "waitfor go-pre 40000", "note events.txt pre-done"});
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));

  const MessageBoxSeen box = ExpectBox(kProgramCaption, "Connecting to a has failed.");
  ASSERT_NE(box.window, nullptr);
  EXPECT_EQ(Events(folder), std::vector<std::string>{"pre"}) << "the failure waited for the script";
  EXPECT_TRUE(MessageBoxWatcher::Press(box, IDOK));
  Go(folder, "go-pre");
  EXPECT_TRUE(WaitForEvent(folder, "pre-done"));
}

// While the pre-connect script keeps a start waiting, the start has no daemon to stop or restart: the
// requests are refused and the connection comes up as the start goes on.
TEST_F(ScriptTest, RequestsToStopAConnectionWhosePreConnectScriptRunsAreRefused) {
  UseScriptSettings("60", "10", "10");
  const std::string folder = install_.ConfigFolder();
  install_.WriteConfig("a.ovpn", kConnectedConfig);
  WriteScript(folder, "a_pre.bat", {"note events.txt pre", "waitfor go-pre 50000"});
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_EQ(RunCommand(install_.ProgramPath(), "connect a.ovpn").exitCode, 0u);
  ASSERT_TRUE(WaitForEvent(folder, "pre")) << ErrorSummary();
  for (const char* request : {"disconnect a.ovpn", "reconnect a.ovpn", "disconnect_all"}) {
    EXPECT_EQ(RunCommand(install_.ProgramPath(), request).exitCode, 4u) << request;
  }
  Go(folder, "go-pre");
  const StatusWindow status = WaitForStatusWindow("a");
  ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);
  EXPECT_TRUE(install_.RecordValues("a.ovpn", "exit").empty());
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
}

// The disconnect step takes its configuration with it when the stop begins. Here its exclude route is
// deleted by a slow route program while the daemon ends by itself, and a rescan then gives the stopped
// configuration's place in the table to another one: still the stopped one's script runs.
TEST_F(ScriptTest, TheDisconnectScriptIsTheStoppedConfigurationsAfterARescan) {
  UseScriptSettings("10", "10", "10");
  const std::string folder = install_.ConfigFolder();
  install_.WriteConfig("b.ovpn",
                       "#fake print Tue Dec 15 10:00:01 2026 route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1\n"
                       "#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed\n"
                       "#fake waitfor b-end 60000\n"
                       "#fake exit 0\n");
  WriteScript(folder, "b_down.bat", {"note events.txt down-b"});
  WriteWholeFile(folder + "\\exclude.txt", "203.0.113.9\r\n");
  WriteWholeFile(install_.Folder() + "\\route.delay", "8000 route delete 203.0.113.9");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = ConnectAndWait(0, "b");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();

  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(install_.Folder() + "\\route.started").has_value(); }))
      << ErrorSummary();
  Go(folder, "b-end");
  ASSERT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  // Listed before b.ovpn: the rescan gives it b's index.
  install_.WriteConfig("a.ovpn", kConnectedConfig);
  WriteScript(folder, "a_down.bat", {"note events.txt down-a"});
  ASSERT_TRUE(PostMessageA(program_->MainWindow(), kTrayCallback, 0, WM_LBUTTONDBLCLK));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_TRUE(ReadWholeFile(install_.Folder() + "\\route.record").value_or("").find("route delete 203.0.113.9") ==
              std::string::npos)
      << "the step was over before the rescan";

  ASSERT_TRUE(WaitUntil([&] { return !Events(folder).empty(); })) << ErrorSummary();
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(Events(folder), std::vector<std::string>{"down-b"});
  EXPECT_TRUE(install_.Record("a.ovpn").empty());
}

}  // namespace
}  // namespace e2e
