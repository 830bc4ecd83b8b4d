// Runs through the daemon's interactive service, with its stand-in on the service's pipe: the service's
// refusal shown word for word, a service that never answers, one that lets go right after the process id, a
// daemon that ends with an error (the service's second message), the setting that chooses the way, and a plain
// run whose daemon prints nothing and talks only over its management channel. No scenario leaves a daemon
// behind.
#include <string>
#include <vector>

#include "command_caller.h"
#include "e2e_fixture.h"
#include "prompt_dialog.h"

namespace e2e {
namespace {

constexpr const char* kVersionLine = kTodaysVersionScript;
constexpr const char* kConnected = kConnectedScript;
constexpr const char* kExitQuestion =
    "There are still active connections that will be closed if you exit CorVix GUI.\n\nAre you sure you want to "
    "exit?";

// A daemon that connects once its channel has released it.
std::string ConnectingScript() {
  return std::string("client\n#fake management\n") + kVersionLine + kConnected + "#fake wait\n";
}

class ServicePipeTest : public E2eTest {
 protected:
  void StartService(const char* behaviour) {
    ASSERT_TRUE(service_.Start(install_, behaviour)) << "the stand-in's pipe is not there";
  }

  bool NoDaemonLeft() const {
    return WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; });
  }

  // Whether `file`'s daemon was started by the service (the service adds its message channel).
  bool StartedByService(const std::string& file) const {
    const std::vector<std::string> cmdlines = install_.RecordValues(file, "cmdline");
    return !cmdlines.empty() && cmdlines.back().ends_with(" --msg-channel 0");
  }

  std::string Status(const std::string& file) const {
    return RunCommand(install_.ProgramPath(), "status " + file).output;
  }
};

// The service refuses a configuration outside its folder for a user outside its administrators' group: the
// user reads its own words (the box shows its first 255 characters, the log all of them), the run ends as a
// failed start, and no daemon was ever started.
TEST_F(ServicePipeTest, TheRefusalIsShown) {
  install_.WriteConfig("a.ovpn", ConnectingScript());
  StartService(kServiceRefuses);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  const std::string refusal = "You have specified a config file location (a.ovpn relative to " +
                              install_.ConfigFolder() +
                              ") that requires admin approval. This error may be avoided by adding your account to "
                              "the \"OpenVPN Administrators\" group";
  const auto box = boxes_.WaitForBox();
  ASSERT_TRUE(box.has_value()) << ErrorSummary();
  EXPECT_EQ(box->caption, kProgramCaption);
  const std::string message = "Connecting to a has failed:\n" + refusal;
  EXPECT_EQ(box->text, message.substr(0, 255));
  EXPECT_NE(box->text.find("requires admin approval"), std::string::npos) << box->text;
  EXPECT_EQ(status.StateLine(), "Current State: Failed to connect");
  EXPECT_NE(status.LogText().find(refusal), std::string::npos) << status.LogText();
  ASSERT_TRUE(MessageBoxWatcher::Press(*box, IDOK));
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  EXPECT_EQ(Status("a.ovpn"), "a.ovpn Disconnected\r\n");
  EXPECT_NE(install_.LogBytes("a").find(refusal), std::string::npos) << install_.LogBytes("a");
  // The service was asked once, with the channel's password as the daemon's only input.
  EXPECT_EQ(service_.RecordValues("stdin"), std::vector<std::string>{"49 characters, line end"});
  EXPECT_TRUE(install_.Record("a.ovpn").empty()) << "a daemon ran";
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 0);
}

// A service that takes the message and never answers: the start fails within the program's time-out with a
// clear message, and meanwhile the program goes on: its window answers, a second connection reaches the
// service too, and a Disconnect of that one ends its wait at once.
TEST_F(ServicePipeTest, AServiceThatNeverAnswersFailsTheStartWhileTheProgramGoesOn) {
  install_.WriteConfig("a.ovpn", ConnectingScript());
  install_.WriteConfig("b.ovpn", ConnectingScript());
  StartService(kServiceSilent);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow first = Connect(0, "a");
  ASSERT_TRUE(WaitUntil([&] { return service_.RecordValues("behaviour").size() == 1; })) << ErrorSummary();
  const ULONGLONG asked = GetTickCount64();

  EXPECT_TRUE(WaitForMainThreadThroughAboutBox()) << "the main thread waits for the service";
  const StatusWindow second = Connect(1, "b");
  ASSERT_TRUE(WaitUntil([&] { return service_.RecordValues("behaviour").size() == 2; })) << ErrorSummary();
  EXPECT_EQ(Status("b.ovpn"), "b.ovpn Connecting\r\n");
  ASSERT_TRUE(Command(401));
  EXPECT_TRUE(WaitUntil([&] { return !second.Exists(); }, 5s)) << "the Disconnect waited for the service";
  EXPECT_EQ(Status("b.ovpn"), "b.ovpn Disconnected\r\n");

  const auto box = boxes_.WaitForBox();
  ASSERT_TRUE(box.has_value()) << ErrorSummary();
  const ULONGLONG failedAfter = GetTickCount64() - asked;
  EXPECT_EQ(box->text,
            "Connecting to a has failed:\nThe daemon's interactive service did not answer within 10 seconds.");
  EXPECT_GE(failedAfter, 8000u);
  EXPECT_EQ(first.StateLine(), "Current State: Failed to connect");
  ASSERT_TRUE(MessageBoxWatcher::Press(*box, IDOK));
  EXPECT_EQ(Status("a.ovpn"), "a.ovpn Disconnected\r\n");
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 0);
}

// The service lets go of the pipe right after the process id while the daemon goes on: the run ends as the
// daemon's own end would, and the program ends the daemon.
TEST_F(ServicePipeTest, AServiceThatLetsGoAfterTheProcessIdEndsTheRunAndItsDaemon) {
  install_.WriteConfig("a.ovpn", std::string("client\n#fake management\n") + kVersionLine + "#fake wait\n");
  StartService(kServiceLeavesAfterPid);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(WaitUntil([&] { return !service_.RecordValues("disconnected").empty(); })) << ErrorSummary();
  AnswerBox(kProgramCaption, "Connecting to a has failed.");
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  EXPECT_TRUE(StartedByService("a.ovpn"));
  EXPECT_TRUE(NoDaemonLeft()) << "the daemon outlived its run";
  EXPECT_EQ(Status("a.ovpn"), "a.ovpn Disconnected\r\n");
}

// The daemon the service started ends with an error: the service's second message fails the run.
TEST_F(ServicePipeTest, ADaemonThatEndsWithAnErrorFailsTheRun) {
  install_.WriteConfig("a.ovpn", std::string("client\n#fake management\n") + kVersionLine +
                                     "#fake print 2026-12-16 10:00:01 Exiting due to fatal error\n#fake exit 1\n");
  StartService(kServiceStarts);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  AnswerBox(kProgramCaption, "Connecting to a has failed.");
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  EXPECT_EQ(service_.RecordValues("reply").back(), "0x20000000\\r\\nOpenVPN exited with error: exit code = 1\\r\\n");
  EXPECT_NE(install_.LogBytes("a").find("OpenVPN exited with error: exit code = 1"), std::string::npos)
      << install_.LogBytes("a");
  EXPECT_TRUE(StartedByService("a.ovpn"));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "exit"), std::vector<std::string>{"1"});
  EXPECT_EQ(Status("a.ovpn"), "a.ovpn Disconnected\r\n");
}

// The setting chooses the way: `direct` starts the daemon itself even while the service is there, and
// `service` without the service refuses the start, saying what to do, and starts nothing.
TEST_F(ServicePipeTest, TheSettingChoosesTheWay) {
  const std::string notRunning =
      "The daemon's interactive service is not running, and \"daemon_start\" says to connect only through it. An "
      "administrator can start the service \"OpenVPNServiceInteractive\"; or set \"daemon_start\" to auto.";
  install_.WriteConfig("a.ovpn", ConnectingScript());
  {
    SCOPED_TRACE("direct, with the service there");
    StartService(kServiceStarts);
    ResetSettings({{"enable_auto_connect", "0"}, {"daemon_start", "direct"}});
    ASSERT_TRUE(LaunchAndWaitForMainWindow());
    const StatusWindow status = ConnectAndWait(0, "a");
    EXPECT_FALSE(StartedByService("a.ovpn"));
    EXPECT_TRUE(service_.RecordValues("client").empty()) << "the service was asked";
    ASSERT_TRUE(Command(400));
    EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
    program_->Terminate();
    service_.Stop();
  }
  {
    SCOPED_TRACE("only through the service, and it is not there");
    const std::size_t runsBefore = install_.RecordValues("a.ovpn", "cmdline").size();
    ResetSettings({{"enable_auto_connect", "0"}, {"daemon_start", "service"}});
    program_ = std::make_unique<Program>();
    ASSERT_TRUE(LaunchAndWaitForMainWindow());
    ASSERT_TRUE(Command(300));
    AnswerBox(kProgramCaption, notRunning);
    EXPECT_EQ(FindProcessWindow(program_->Id(), "#32770", "CorVix Connection (a)"), nullptr);
    EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), runsBefore) << "a daemon was started";
    EXPECT_EQ(Status("a.ovpn"), "a.ovpn Disconnected\r\n");
  }
}

// A plain run through the service: the daemon prints nothing, its lines reach the log file over the channel,
// its pass phrase (in the second run its user name and password) is asked in the program's dialog and answered
// over the channel, and it connects and disconnects. A second run is up when Exit comes: the program ends, and leaves
// no daemon.
TEST_F(ServicePipeTest, ARunThroughTheServiceConnectsAndDisconnectsOverItsChannel) {
  install_.WriteConfig("a.ovpn", std::string("client\n#fake print 2026-12-16 10:00:00 before the channel\n") +
                                     "#fake management\n" + kVersionLine + "#fake prompt Enter PEM pass phrase:\n" +
                                     kConnected + "#fake wait\n");
  install_.WriteConfig("b.ovpn", std::string("client\n#fake management\n") + kVersionLine +
                                     "#fake ask 60000 Enter Auth Username:\n#fake ask 60000 Enter Auth Password:\n" +
                                     kConnected + "#fake wait\n");
  StartService(kServiceStarts);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  const PromptDialog dialog = PromptDialog::WaitFor(program_->Id(), kPassphraseCaption);
  ASSERT_TRUE(dialog.Exists()) << ErrorSummary();
  ASSERT_TRUE(dialog.SetText(kPassphraseEdit, L"key pass"));
  ASSERT_TRUE(dialog.Click(IDOK));
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "answer"), std::vector<std::string>{"key pass"});
  EXPECT_TRUE(StartedByService("a.ovpn"));
  const std::string log = install_.LogBytes("a");
  for (const char* line : {"before the channel", "OpenVPN 2.6.22", kConnectedMarker}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << " not in: " << log;
  }
  EXPECT_EQ(log.find("key pass"), std::string::npos);
  EXPECT_EQ(Status("a.ovpn"), "a.ovpn Connected\r\n");

  ASSERT_TRUE(Command(400));
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("a.ovpn", "exit"), std::vector<std::string>{"0"});
  EXPECT_EQ(service_.RecordValues("daemon-exit"), std::vector<std::string>{"0"});
  EXPECT_EQ(Status("a.ovpn"), "a.ovpn Disconnected\r\n");

  // The user name and password go over the channel together, each quoted as its parser reads them.
  const StatusWindow second = Connect(1, "b");
  const PromptDialog auth = PromptDialog::WaitFor(program_->Id(), kUserAuthCaption);
  ASSERT_TRUE(auth.Exists()) << ErrorSummary();
  ASSERT_TRUE(auth.SetText(kUsernameEdit, L"bob"));
  ASSERT_TRUE(auth.SetText(kPasswordEdit, L"pa\"ss\\word"));
  ASSERT_TRUE(auth.Click(IDOK));
  EXPECT_TRUE(second.WaitForStateLine("Current State: Connected")) << second.StateLine() << "; " << ErrorSummary();
  EXPECT_EQ(install_.RecordValues("b.ovpn", "received"), (std::vector<std::string>{"bob", "pa\"ss\\\\word"}));
  ASSERT_TRUE(Command(223));
  AnswerBox("Exit OpenVPN", kExitQuestion, IDYES);
  ASSERT_TRUE(program_->WaitForExit().has_value()) << ErrorSummary();
  EXPECT_TRUE(StartedByService("b.ovpn"));
  EXPECT_TRUE(NoDaemonLeft()) << "a daemon outlived the program";
  EXPECT_EQ(install_.RecordValues("b.ovpn", "exit"), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace e2e
