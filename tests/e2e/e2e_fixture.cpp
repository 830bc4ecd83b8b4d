/*
 * Prepares and clears away the surroundings of a scenario, and drives the program from outside
 * through posted commands and its visible windows. SetUp builds an installation and its settings;
 * a scenario then launches the program, which also points the message box watcher at the new
 * process. The helpers poll with a time limit and record a test failure with ErrorSummary or the
 * box's text, so a scenario mostly has to stop on a false or empty result.
 */
#include "e2e_fixture.h"

#include <cstdlib>

namespace e2e {

namespace {

std::string WorkRoot() {
  // A variable that is set but empty counts as unset, and the folder then goes under the current
  // one.
  if (const char* root = std::getenv("E2E_WORK_DIR"); root && *root) return WindowsPathFromHost(root);
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  return std::string(folder) + "\\e2e-installs";
}

// "Suite.Name/Param" is not a folder name.
std::string ScenarioFolderName() {
  // There is a current test only while one is running, so this cannot be called from a static
  // initialiser. A parameterised "All/Suite.Name/0" becomes "All_Suite.Name_0".
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (c == '/' || c == '\\') c = '_';
  }
  return name;
}

}  // namespace

void E2eTest::SetUp() {
  // The fake daemon would take its version line from here before its own file.
  SetEnvironmentVariableA("FAKE_OPENVPN_VERSION", nullptr);
  // A null value removes the variable. Child processes inherit this environment, so it has to be
  // done before the program starts.
  SetEnvironmentVariableA("FAKE_OPENVPN_VERSION_DELAY_MS", nullptr);
  workRoot_ = WorkRoot();
  // Saved passwords of an earlier scenario would answer this one's prompts.
  RegDeleteTreeA(HKEY_CURRENT_USER, kSavedPasswordsKey);
  // Neither result is checked, since a key that was never there is the ordinary case.
  RegDeleteKeyA(HKEY_CURRENT_USER, kSavedPasswordsKey);
  const std::string programExe = PathFromEnvironment("CORVIX_EXE");
  const std::string daemonExe = PathFromEnvironment("FAKE_DAEMON_EXE");
  ASSERT_FALSE(programExe.empty() || daemonExe.empty());
  // An ASSERT inside Create leaves only Create; the wrapper makes SetUp stop as well, and the
  // scenario body is then skipped. The settings come after it because they need the installation's
  // folder.
  ASSERT_NO_FATAL_FAILURE(install_.Create(workRoot_, ScenarioFolderName(), programExe, daemonExe));
  ASSERT_NO_FATAL_FAILURE(ResetSettings({{"enable_auto_connect", "0"}}));
}

void E2eTest::TearDown() {
  // Read before the program is ended, since a process's windows vanish with it.
  for (const MessageBoxSeen& box : boxes_.OpenBoxes()) ADD_FAILURE() << "unanswered message box " << Describe(box);
  program_->Terminate();
  service_.Stop();
  KillDaemonsUnder(install_.Folder());
}

void E2eTest::ResetSettings(const std::map<std::string, std::string>& values) const {
  ResetSettingsKey(install_.Folder(), values);
}

bool E2eTest::Launch(const std::string& arguments) {
  if (!program_->Start(install_.ProgramPath(), arguments, currentFolder_)) {
    ADD_FAILURE() << "CreateProcess failed for " << install_.ProgramPath() << ": " << GetLastError();
    return false;
  }
  // The watcher needs the id of a started process, so a scenario that replaces program_ has to
  // launch again through here.
  boxes_.Watch(program_->Id());
  return true;
}

bool E2eTest::LaunchAndWaitForMainWindow(const std::string& arguments) {
  if (!Launch(arguments)) return false;
  if (program_->WaitForMainWindow()) return true;
  ADD_FAILURE() << "no main window; " << ErrorSummary();
  return false;
}

StatusWindow E2eTest::WaitForStatusWindow(const std::string& name) const {
  return StatusWindow::WaitFor(program_->Id(), name);
}

StatusWindow E2eTest::Connect(unsigned index, const std::string& name) const {
  // Configuration 0 is command 300, configuration 2 is 302. A failed post does not stop the wait,
  // so callers check Exists() on the result.
  EXPECT_TRUE(Command(300 + index));
  return WaitForStatusWindow(name);
}

StatusWindow E2eTest::ConnectAndWait(unsigned index, const std::string& name) {
  const StatusWindow status = Connect(index, name);
  EXPECT_TRUE(status.Exists()) << "no status window for " << name << "; " << ErrorSummary();
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected"))
      << name << ": " << status.StateLine() << "; " << ErrorSummary();
  return status;
}

bool E2eTest::WaitForMainThreadThroughAboutBox() {
  if (!Command(222)) return false;
  HWND about = nullptr;
  // A modal dialog is shown once its initialisation has filled it in.
  if (!WaitUntil([&] {
        about = FindProcessWindow(program_->Id(), "#32770", "About - CorVix GUI for Windows");
        return about && IsWindowVisible(about);
      })) {
    ADD_FAILURE() << "no about box; " << ErrorSummary();
    return false;
  }
  char version[128] = {};
  GetWindowTextA(GetDlgItem(about, 101), version, sizeof version);
  EXPECT_STREQ(version, "CorVix GUI v1.0.3 - A Windows GUI for CorVix");
  // Posted, not sent, so this thread does not wait inside the dialog's handler; the next line
  // waits for the window to be gone.
  PostMessageA(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return WaitUntil([&] { return !IsWindow(about); });
}

// Without a box the result has a null window. A box with the wrong text is reported but still
// returned, so the caller can close it.
MessageBoxSeen E2eTest::ExpectBox(const std::string& caption, const std::string& text) {
  const auto box = boxes_.WaitForBox();
  if (!box) {
    ADD_FAILURE() << "no message box " << Describe({nullptr, caption, text});
    return {};
  }
  EXPECT_EQ(box->caption, caption);
  EXPECT_EQ(box->text, text);
  return *box;
}

void E2eTest::AnswerBox(const std::string& caption, const std::string& text, int button) {
  const MessageBoxSeen box = ExpectBox(caption, text);
  if (box.window) {
    EXPECT_TRUE(MessageBoxWatcher::Press(box, button)) << "box did not close: " << Describe(box);
  }
}

bool E2eTest::WaitForRecordLines(const std::string& configFile, const std::string& key, std::size_t count) const {
  // More lines than asked for also satisfy the wait; a scenario that needs an exact number
  // compares it itself.
  return WaitUntil([&] { return install_.RecordValues(configFile, key).size() >= count; });
}

std::string E2eTest::ErrorSummary() const {
  std::string summary = program_->Running() ? "program running" : "program ended";
  for (const MessageBoxSeen& box : boxes_.OpenBoxes()) summary += "; open box " + Describe(box);
  return summary;
}

}  // namespace e2e
