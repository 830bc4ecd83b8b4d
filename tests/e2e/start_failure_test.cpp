// A daemon that cannot be started: the message keeps its text, and the connection's log and status window
// say why the system refused.
#include <string>

#include "command_caller.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

using StartFailureTest = E2eTest;

// What the system answers when asked to start `path`: its error number and text.
std::pair<DWORD, std::string> SystemRefusal(const std::string& path) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string commandLine = "openvpn --version";
  if (CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                     &startup, &process)) {
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {0, "it started"};
  }
  const DWORD error = GetLastError();
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                 nullptr);
  std::string reason = text;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return {error, reason};
}

TEST_F(StartFailureTest, TheReasonADaemonCannotStartIsLoggedAndShown) {
  const struct {
    const char* name;
    bool removeProgram;  // otherwise the program file holds text
  } cases[] = {
      {"no program file", true},
      {"a file that is no program", false},
  };
  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:00 2026 Initialization Sequence Completed\n#fake wait\n");
  // The version probe at start-up needs the daemon; it goes once the program runs.
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  for (const auto& c : cases) {
    if (c.removeProgram) {
      ASSERT_TRUE(DeleteFileA(install_.DaemonPath().c_str())) << c.name;
    } else {
      WriteWholeFile(install_.DaemonPath(), "this is no program\r\n");
    }
    const auto [error, reason] = SystemRefusal(install_.DaemonPath());
    ASSERT_NE(error, 0u) << c.name;
    const std::string message = "CreateProcess failed, exe='" + install_.DaemonPath() +
                                "' cmdline='openvpn --service quentagui_exit_event_0 0 --config \"a.ovpn\" "
                                "--auth-retry interact --setenv IV_SSO openurl,crtext --management 127.0.0.1 PORT "
                                "stdin --management-hold ' dir='" +
                                install_.ConfigFolder() + "'";
    const std::string logged = message + ": " + reason + " (error " + std::to_string(error) + ")";

    ASSERT_TRUE(Command(300)) << c.name;
    const auto box = boxes_.WaitForBox();
    ASSERT_TRUE(box.has_value()) << c.name << "; " << ErrorSummary();
    // A message box shows 255 characters; the port's digits are written as PORT here.
    const std::string shown = WithPortMasked(box->text);
    EXPECT_EQ(shown, message.substr(0, shown.size())) << c.name;
    EXPECT_GE(shown.size(), 250u) << c.name;
    // While the message is up, the connection's window tells why.
    const StatusWindow status = StatusWindow::WaitFor(program_->Id(), "a");
    ASSERT_TRUE(status.Exists()) << c.name << "; " << ErrorSummary();
    EXPECT_EQ(NonEmptyLines(WithPortMasked(status.LogText())), std::vector<std::string>{logged}) << c.name;
    EXPECT_EQ(status.StateLine(), "Current State: Failed to connect") << c.name;
    EXPECT_EQ(WithPortMasked(install_.LogBytes("a")), logged + "\r\n") << c.name;
    ASSERT_TRUE(MessageBoxWatcher::Press(*box, IDOK)) << c.name;
    EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << c.name << ": the failed start's window stayed";
    EXPECT_EQ(RunCommand(install_.ProgramPath(), "status a.ovpn").output, "a.ovpn Disconnected\r\n") << c.name;
  }
}

}  // namespace
}  // namespace e2e
