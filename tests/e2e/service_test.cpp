// The daemon's Windows service, played by the fake service registered as "OpenVPNService": start, stop
// and restart from the menu commands with the scripts of every configuration, a slow start, a failing
// start, requests that arrive while a start is in progress, and a service that is not installed.
#include <algorithm>
#include <filesystem>

#include "e2e_fixture.h"
#include "service_registration.h"

namespace e2e {
namespace {

constexpr unsigned kStart = 901;
constexpr unsigned kStop = 902;
constexpr unsigned kRestart = 903;

const char* const kConfig = "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n#fake wait\n";

std::string FakeServiceExe() {
  if (const char* path = std::getenv("FAKE_SERVICE_EXE"); path && *path) return WindowsPathFromHost(path);
  // Built beside the fake daemon's folder.
  const std::string daemon = PathFromEnvironment("FAKE_DAEMON_EXE");
  const std::string build = daemon.substr(0, daemon.find_last_of('\\'));
  return build.substr(0, build.find_last_of('\\')) + "\\fake-service\\fakeservice.exe";
}

class ServiceTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (HasFatalFailure()) return;
    std::error_code error;
    std::filesystem::create_directories(ServiceFolder(), error);
    std::filesystem::copy_file(PathFromEnvironment("SCRIPT_TOOL_EXE"), Tool(), error);
    ASSERT_FALSE(error) << "cannot copy the script tool: " << error.message();
    std::filesystem::copy_file(FakeServiceExe(), ServiceFolder() + "\\fakeservice.exe", error);
    ASSERT_FALSE(error) << "cannot copy " << FakeServiceExe() << ": " << error.message();
    std::string failure;
    ASSERT_TRUE(InstallFakeService(ServiceFolder() + "\\fakeservice.exe", failure)) << failure;
    ResetSettings({{"enable_auto_connect", "0"},
                   {"allow_service", "1"},
                   {"show_script_window", "0"},
                   {"preconnectscript_timeout", "20"},
                   {"connectscript_timeout", "20"},
                   {"disconnectscript_timeout", "20"}});
  }

  void TearDown() override {
    E2eTest::TearDown();
    EXPECT_TRUE(RemoveFakeService()) << "the fake service could not be removed";
  }

  std::string ServiceFolder() const { return install_.Folder() + "\\service"; }
  std::string Tool() const { return install_.Folder() + "\\scripttool.exe"; }

  void SetServiceBehaviour(const std::string& lines) const { WriteWholeFile(ServiceFolder() + "\\fakeservice.txt", lines); }
  std::vector<std::string> ServiceRecord() const {
    return NonEmptyLines(ReadWholeFile(ServiceFolder() + "\\fakeservice.record").value_or(""));
  }
  bool WaitForServiceState(DWORD state) const {
    return WaitUntil([&] { return FakeServiceState() == state; });
  }

  // A configuration `name`.ovpn whose three scripts note "<name>-pre", "<name>-up" and "<name>-down".
  void AddConfigWithScripts(const std::string& name) const {
    install_.WriteConfig(name + ".ovpn", kConfig);
    for (const char* moment : {"pre", "up", "down"}) {
      WriteWholeFile(install_.ConfigFolder() + "\\" + name + "_" + moment + ".bat",
                     "@echo off\r\n\"" + Tool() + "\" note events.txt " + name + "-" + moment + "\r\n");
    }
  }
  std::vector<std::string> Events() const {
    return NonEmptyLines(ReadWholeFile(install_.ConfigFolder() + "\\events.txt").value_or(""));
  }
  // Every script is a batch file run through Wine's command interpreter, which a loaded machine starts slowly.
  bool WaitForEvents(std::size_t count) const {
    return WaitUntil([&] { return Events().size() >= count; }, 30s);
  }

  // Once an operation's last script has noted its event, the program may not yet have taken the
  // operation's end, and refuses a new request until it has: the request is repeated until a script
  // shows that it was taken.
  bool CommandTaken(unsigned id) const {
    const std::size_t before = Events().size();
    return WaitUntil([&] {
      Command(id);
      return WaitUntil([&] { return Events().size() > before; }, 1500ms);
    });
  }
};

using Lines = std::vector<std::string>;

TEST_F(ServiceTest, StartRestartAndStopRunTheScriptsOfEveryConfiguration) {
  AddConfigWithScripts("a");
  AddConfigWithScripts("b");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());

  ASSERT_TRUE(Command(kStart));
  ASSERT_TRUE(WaitForEvents(4)) << ErrorSummary();
  EXPECT_EQ(Events(), (Lines{"a-pre", "b-pre", "a-up", "b-up"}));
  EXPECT_EQ(FakeServiceState(), SERVICE_RUNNING);
  EXPECT_EQ(ServiceRecord(), (Lines{"start", "running"}));
  // The daemon itself is never run: the service runs the configurations.
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 0);

  ASSERT_TRUE(CommandTaken(kRestart)) << ErrorSummary();
  ASSERT_TRUE(WaitForEvents(10)) << ErrorSummary();
  EXPECT_EQ(Events(), (Lines{"a-pre", "b-pre", "a-up", "b-up", "a-down", "b-down", "a-pre", "b-pre", "a-up", "b-up"}));
  EXPECT_TRUE(WaitForServiceState(SERVICE_RUNNING));
  EXPECT_EQ(ServiceRecord(), (Lines{"start", "running", "stop", "stopped", "start", "running"}));

  ASSERT_TRUE(CommandTaken(kStop)) << ErrorSummary();
  ASSERT_TRUE(WaitForEvents(12)) << ErrorSummary();
  EXPECT_TRUE(WaitForServiceState(SERVICE_STOPPED)) << ErrorSummary();
  const Lines events = Events();
  EXPECT_EQ(Lines(events.begin() + 10, events.end()), (Lines{"a-down", "b-down"}));

  // Stopped again: a new start is taken.
  ASSERT_TRUE(CommandTaken(kStart)) << ErrorSummary();
  EXPECT_TRUE(WaitForEvents(16)) << ::testing::PrintToString(Events()) << "; " << ErrorSummary();
  EXPECT_TRUE(WaitForServiceState(SERVICE_RUNNING));
  EXPECT_TRUE(boxes_.History().empty());
}

// The start waits for the service by its wait hint (20 s: a poll every 2 s) while its check point grows
// for six seconds. Requests that arrive meanwhile are refused: no second start, and no stop or restart
// in the middle of it. The program stays responsive meanwhile.
TEST_F(ServiceTest, ASlowStartIsWaitedForAndRequestsMeanwhileAreRefused) {
  SetServiceBehaviour("pending 6000\nhint 20000\n");
  AddConfigWithScripts("a");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());

  ASSERT_TRUE(Command(kStart));
  ASSERT_TRUE(WaitUntil([&] { return FakeServiceState() == SERVICE_START_PENDING; })) << ErrorSummary();
  ASSERT_TRUE(Command(kStart));
  ASSERT_TRUE(Command(kStop));
  ASSERT_TRUE(Command(kRestart));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox()) << "the main window is blocked; " << ErrorSummary();
  EXPECT_EQ(FakeServiceState(), SERVICE_START_PENDING);

  ASSERT_TRUE(WaitForEvents(2)) << ErrorSummary();
  EXPECT_EQ(Events(), (Lines{"a-pre", "a-up"}));
  EXPECT_EQ(FakeServiceState(), SERVICE_RUNNING);
  EXPECT_EQ(ServiceRecord(), (Lines{"start", "running"}));
  EXPECT_TRUE(boxes_.History().empty());

  // Now running: a stop is taken.
  ASSERT_TRUE(CommandTaken(kStop)) << ErrorSummary();
  EXPECT_TRUE(WaitForServiceState(SERVICE_STOPPED)) << ErrorSummary();
  EXPECT_TRUE(WaitForEvents(3));
  EXPECT_EQ(Events(), (Lines{"a-pre", "a-up", "a-down"}));
}

// A service that stops instead of running, or that makes no progress within its wait hint, did not
// start: message 1705, no connect script, and the state is Stopped again, so the next start is taken.
TEST_F(ServiceTest, AStartThatFailsIsReportedAndLeavesTheServiceStopped) {
  const struct {
    const char* name;
    const char* behaviour;
  } cases[] = {{"reports stopped", "pending 500\nfail\n"}, {"no progress within the hint", "stuck\nhint 0\n"}};
  AddConfigWithScripts("a");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  std::size_t pre = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetServiceBehaviour(c.behaviour);
    ASSERT_TRUE(CommandTaken(kStart)) << ErrorSummary();
    AnswerBox(kProgramCaption, "CorVix Service failed to start.");
    EXPECT_EQ(Events(), Lines(++pre, "a-pre"));
    // The stuck one still start-pends; it is stopped here so that the next case can start it.
    RemoveFakeService();
    std::string failure;
    ASSERT_TRUE(InstallFakeService(ServiceFolder() + "\\fakeservice.exe", failure)) << failure;
  }
  EXPECT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(Events(), Lines(2, "a-pre"));
}

// A restart gives a service that is slow to stop the time it asks for, instead of failing the start
// because the service was still on its way down after the one-second pause.
TEST_F(ServiceTest, ARestartWaitsForASlowStop) {
  SetServiceBehaviour("stoppending 2500\nhint 10000\n");
  AddConfigWithScripts("a");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(kStart));
  ASSERT_TRUE(WaitForEvents(2)) << ErrorSummary();
  ASSERT_TRUE(CommandTaken(kRestart)) << ErrorSummary();
  ASSERT_TRUE(WaitForEvents(5)) << ErrorSummary();
  EXPECT_EQ(Events(), (Lines{"a-pre", "a-up", "a-down", "a-pre", "a-up"}));
  EXPECT_EQ(ServiceRecord(), (Lines{"start", "running", "stop", "stopped", "start", "running"}));
  EXPECT_TRUE(boxes_.History().empty());
}

// In service-only mode the tray's double click starts the stopped service, and stops the running one
// after question 1022 was answered Yes; further clicks while it is asked do not ask again.
TEST_F(ServiceTest, ServiceOnlyDoubleClickStartsAndAfterAskingStops) {
  constexpr UINT kTrayCallback = WM_APP + 1;
  ResetSettings({{"enable_auto_connect", "0"}, {"service_only", "1"}, {"show_script_window", "0"}});
  AddConfigWithScripts("a");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  auto doubleClick = [&] { return PostMessageA(program_->MainWindow(), kTrayCallback, 0, WM_LBUTTONDBLCLK); };

  // The question comes once the program has taken the start's end (see CommandTaken).
  auto doubleClickUntilAsked = [&] {
    std::optional<MessageBoxSeen> box;
    WaitUntil([&] {
      doubleClick();
      box = boxes_.WaitForBox(1500ms);
      return box.has_value();
    });
    return box;
  };

  ASSERT_TRUE(doubleClick());
  ASSERT_TRUE(WaitForEvents(2)) << ErrorSummary();
  EXPECT_TRUE(WaitForServiceState(SERVICE_RUNNING));

  const char* const question = "Do you want to disconnect (Stop the CorVix Service)?";
  const std::optional<MessageBoxSeen> first = doubleClickUntilAsked();
  ASSERT_TRUE(first.has_value()) << ErrorSummary();
  EXPECT_EQ(first->caption, kProgramCaption);
  EXPECT_EQ(first->text, question);
  // More clicks while the question is open do not ask again.
  ASSERT_TRUE(doubleClick());
  ASSERT_TRUE(doubleClick());
  EXPECT_FALSE(boxes_.WaitForBox(1500ms).has_value());
  EXPECT_TRUE(MessageBoxWatcher::Press(*first, IDNO));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox()) << ErrorSummary();
  EXPECT_EQ(FakeServiceState(), SERVICE_RUNNING);

  const std::optional<MessageBoxSeen> second = doubleClickUntilAsked();
  ASSERT_TRUE(second.has_value()) << ErrorSummary();
  EXPECT_EQ(second->text, question);
  EXPECT_TRUE(MessageBoxWatcher::Press(*second, IDYES));
  EXPECT_TRUE(WaitForServiceState(SERVICE_STOPPED)) << ErrorSummary();
  EXPECT_TRUE(WaitForEvents(3));
  EXPECT_EQ(Events(), (Lines{"a-pre", "a-up", "a-down"}));
}

// Exit while a start is still being waited for: no question (the service is not running yet), the
// program ends at once instead of after the start, and no connect script runs behind its back.
TEST_F(ServiceTest, ExitDuringASlowStartEndsWithoutWaitingForIt) {
  SetServiceBehaviour("pending 15000\nhint 60000\n");
  AddConfigWithScripts("a");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(kStart));
  ASSERT_TRUE(WaitUntil([&] { return FakeServiceState() == SERVICE_START_PENDING; })) << ErrorSummary();

  ASSERT_TRUE(Command(223));
  EXPECT_EQ(program_->WaitForExit(8s), std::optional<DWORD>(0)) << ErrorSummary();
  EXPECT_EQ(FakeServiceState(), SERVICE_START_PENDING);
  EXPECT_EQ(Events(), Lines{"a-pre"});
}

// Without the service installed, service control is offered but unavailable: message 1702 at start,
// and the start command is not taken (its menu entries are greyed).
TEST_F(ServiceTest, AMissingServiceIsReportedAtStartAndNotStarted) {
  ASSERT_TRUE(RemoveFakeService());
  AddConfigWithScripts("a");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  AnswerBox(kProgramCaption, "Failed to open \"CorVIXService\"");
  ASSERT_TRUE(Command(kStart));
  ASSERT_TRUE(Command(kRestart));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox()) << ErrorSummary();
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(boxes_.History().size(), 1u);
}

}  // namespace
}  // namespace e2e
