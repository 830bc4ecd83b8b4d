// The setup program under Wine: a silent install beside a prepared daemon, the installed program
// running with its tray icon, and a silent uninstall that keeps configurations and logs.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "program.h"
#include "registry_snapshot.h"
#include "setup_support.h"
#include "status_window.h"

namespace setup_test {
namespace {

using e2e::Milliseconds;
using e2e::Program;
using e2e::ReadWholeFile;
using e2e::WaitUntil;
using e2e::WriteWholeFile;
using namespace std::chrono_literals;

constexpr const char* kDaemonKey = "SOFTWARE\\OpenVPN";
constexpr const char* kSettingsKey = "Software\\CorVIX-GUI";
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvixGUI";
constexpr const char* kExtensionKey = "Software\\Classes\\.corvix";
constexpr const char* kClassKey = "Software\\Classes\\corvixfile";
constexpr const char* kLinkName = "\\Corvix GUI.lnk";
constexpr const char* kConfiguration = "remote vpn.example.com 1194\n";
// The client certificate beside the configuration; without it the program would stop at start-up to
// say that it is missing.
constexpr const char* kCertificate =
    "Certificate:\r\n"
    "        Validity\r\n"
    "            Not Before: Jan  1 00:00:00 2020 GMT\r\n"
    "            Not After : Dec 31 23:59:59 2099 GMT\r\n";
constexpr const char* kUninstaller = "corvixgui-uninstall.exe";
constexpr DWORD kExitProgramRunning = 3;
constexpr DWORD kExitNoDaemon = 4;
constexpr Milliseconds kSetupDeadline = 90s;

// A file put back as it was (or removed) when the scenario ends.
class FileSnapshot {
 public:
  explicit FileSnapshot(std::string path) : path_(std::move(path)), saved_(ReadWholeFile(path_)) {}
  FileSnapshot(const FileSnapshot&) = delete;
  FileSnapshot& operator=(const FileSnapshot&) = delete;
  ~FileSnapshot() {
    if (saved_) {
      WriteWholeFile(path_, *saved_);
    } else {
      DeleteFileA(path_.c_str());
    }
  }

 private:
  std::string path_;
  std::optional<std::string> saved_;
};

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a literal + std::string.
std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string EnvironmentText(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "";
}

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(setupExe_.empty());
    ASSERT_FALSE(programExe_.empty());
    ASSERT_FALSE(daemonExe_.empty());
    ASSERT_FALSE(work_.empty());
    ASSERT_FALSE(version_.empty()) << "CORVIX_VERSION is not set";
    // The setup closes any running Corvix GUI of this desktop: none may be left from elsewhere.
    ASSERT_EQ(FindWindowA("Quenta-GUI", nullptr), nullptr);
    RemoveTree(folder_);
    ASSERT_TRUE(CreateDirectoryA(work_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder_ + "\\bin").c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(daemonExe_.c_str(), (folder_ + "\\bin\\openvpn.exe").c_str(), FALSE));
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kDaemonKey);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kSettingsKey);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey);
  }

  void TearDown() override {
    program_.Terminate();
    e2e::KillDaemonsUnder(folder_);
  }

  // Runs the setup (or another program) with `arguments` and returns its exit code.
  std::optional<DWORD> Run(const std::string& exe, const std::string& arguments) {
    Program run;
    if (!run.Start(exe, arguments)) return std::nullopt;
    return run.WaitForExit(kSetupDeadline);
  }

  std::string Installed(const std::string& name) const { return folder_ + "\\" + name; }

  void ExpectNothingInstalled() const {
    EXPECT_FALSE(FileExists(Installed("bin\\corvixgui.exe")));
    EXPECT_FALSE(FileExists(Installed(kUninstaller)));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSettingsKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(FileExists(startMenuLink_));
  }

  const std::string setupExe_ = e2e::PathFromEnvironment("CORVIX_SETUP_EXE");
  const std::string programExe_ = e2e::PathFromEnvironment("CORVIX_EXE");
  const std::string daemonExe_ = e2e::PathFromEnvironment("FAKE_DAEMON_EXE");
  const std::string work_ = e2e::PathFromEnvironment("SETUP_TEST_WORK_DIR");
  const std::string version_ = EnvironmentText("CORVIX_VERSION");
  const std::string folder_ = work_ + "\\OpenVPN";
  const std::string startMenuLink_ = ShellFolder(CSIDL_COMMON_PROGRAMS) + kLinkName;
  const std::string startupLink_ = ShellFolder(CSIDL_COMMON_STARTUP) + kLinkName;

  // Everything a setup run may change, put back when the scenario ends (members end after TearDown).
  RegistrySnapshot daemonKey_{HKEY_LOCAL_MACHINE, kDaemonKey};
  RegistrySnapshot settingsKey_{HKEY_LOCAL_MACHINE, kSettingsKey};
  RegistrySnapshot uninstallKey_{HKEY_LOCAL_MACHINE, kUninstallKey};
  RegistrySnapshot extensionKey_{HKEY_LOCAL_MACHINE, kExtensionKey};
  RegistrySnapshot classKey_{HKEY_LOCAL_MACHINE, kClassKey};
  FileSnapshot startMenuLinkFile_{startMenuLink_};
  FileSnapshot startupLinkFile_{startupLink_};

  Program program_;
};

TEST_F(SetupTest, SilentInstallRunAndSilentUninstallKeepConfigurationsAndLogs) {
  // The daemon's installer records its folder with a trailing backslash; config exists, log does not.
  WriteString(HKEY_LOCAL_MACHINE, kDaemonKey, "", folder_ + "\\");
  ASSERT_TRUE(CreateDirectoryA(Installed("config").c_str(), nullptr));
  WriteWholeFile(Installed("config\\office.ovpn"), kConfiguration);
  WriteWholeFile(Installed("config\\office.crt"), kCertificate);

  ASSERT_EQ(Run(setupExe_, "/S"), 0u);

  const std::string exe = Installed("bin\\corvixgui.exe");
  EXPECT_EQ(ReadWholeFile(exe), ReadWholeFile(programExe_));
  EXPECT_TRUE(FileExists(Installed(kUninstaller)));
  EXPECT_TRUE(FolderExists(Installed("log")));
  EXPECT_EQ(ReadWholeFile(Installed("config\\office.ovpn")), kConfiguration);
  EXPECT_EQ(ReadWholeFile(Installed("config\\office.crt")), kCertificate);
  // The program appends config, log and bin\openvpn.exe to this folder.
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, ""), folder_);
  EXPECT_EQ(LinkTarget(startMenuLink_), exe);

  const std::string uninstaller = Quoted(Installed(kUninstaller));
  const std::vector<std::pair<const char*, std::string>> entry = {
      {"DisplayName", "Corvix GUI"},
      {"DisplayVersion", version_},
      {"Publisher", "Corvix Networks"},
      {"DisplayIcon", exe + ",0"},
      {"InstallLocation", folder_},
      {"UninstallString", uninstaller},
      {"QuietUninstallString", uninstaller + " /S"},
  };
  for (const auto& [name, expected] : entry) {
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, name), expected) << name;
  }
  const auto size = ReadDword(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize");
  ASSERT_TRUE(size.has_value());
  EXPECT_GE(*size, ReadWholeFile(programExe_)->size() / 1024 / 2) << "kilobytes";
  // A 64-bit program's entry: in the 64-bit view, not in the 32-bit one.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY));

  // The installed program starts from the settings the setup wrote.
  WriteString(HKEY_LOCAL_MACHINE, kSettingsKey, "enable_auto_connect", "0");
  ASSERT_TRUE(program_.Start(exe, ""));
  HWND window = program_.WaitForMainWindow();
  ASSERT_NE(window, nullptr) << "the installed program did not start";
  EXPECT_TRUE(WaitUntil([&] { return TrayIconPresent(window, 0); })) << "no tray icon";
  EXPECT_FALSE(TrayIconPresent(window, 77)) << "the probe sees icons that do not exist";

  // What the program's own features add: the package association and the start-with-Windows link.
  WriteString(HKEY_LOCAL_MACHINE, kExtensionKey, "", "corvixfile");
  WriteString(HKEY_LOCAL_MACHINE, std::string(kClassKey) + "\\DefaultIcon", "", exe + ",0");
  WriteString(HKEY_LOCAL_MACHINE, std::string(kClassKey) + "\\shell\\open\\command", "", Quoted(exe) + " \"%1\"");
  ASSERT_TRUE(CreateLink(startupLink_, exe));
  WriteWholeFile(Installed("log\\office.log"), "Initialization Sequence Completed\r\n");

  // The uninstall entry's quiet command, as deployment tools run it, with the program still running.
  ASSERT_EQ(Run(Installed(kUninstaller), "/S"), 0u);
  // The uninstaller goes on from a copy of itself in the temporary folder.
  EXPECT_TRUE(WaitUntil([&] { return !KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey); }, kSetupDeadline));
  EXPECT_TRUE(WaitUntil([&] { return !FileExists(Installed(kUninstaller)); }, kSetupDeadline));
  EXPECT_EQ(program_.WaitForExit(), 0u) << "the running program was not closed";

  EXPECT_FALSE(FileExists(exe));
  EXPECT_FALSE(FileExists(startMenuLink_));
  EXPECT_FALSE(FileExists(startupLink_));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSettingsKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kExtensionKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kClassKey));
  // Kept: the user's configurations and logs, and the daemon.
  EXPECT_EQ(ReadWholeFile(Installed("config\\office.ovpn")), kConfiguration);
  EXPECT_EQ(ReadWholeFile(Installed("config\\office.crt")), kCertificate);
  EXPECT_EQ(ReadWholeFile(Installed("log\\office.log")), "Initialization Sequence Completed\r\n");
  EXPECT_EQ(ReadWholeFile(Installed("bin\\openvpn.exe")), ReadWholeFile(daemonExe_));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kDaemonKey));
}

// A silent setup over a program with an active connection: the program asks its user whether to exit.
// Until the answer comes the setup waits, and a second setup started meanwhile leaves at once. "No"
// keeps the program and its file (the setup gives up with its own exit code); "Yes" lets it through.
TEST_F(SetupTest, SilentInstallOverAProgramWithAConnectionWaitsForItsUser) {
  WriteString(HKEY_LOCAL_MACHINE, kDaemonKey, "", folder_);
  ASSERT_TRUE(CreateDirectoryA(Installed("config").c_str(), nullptr));
  WriteWholeFile(Installed("config\\office.ovpn"), kConfiguration);
  WriteWholeFile(Installed("config\\office.crt"), kCertificate);
  ASSERT_EQ(Run(setupExe_, "/S"), 0u);
  WriteString(HKEY_LOCAL_MACHINE, kSettingsKey, "enable_auto_connect", "0");
  const std::string exe = Installed("bin\\corvixgui.exe");

  struct Case {
    const char* name;
    int answer;
    DWORD exitCode;
    bool replaced;
  };
  const std::vector<Case> cases = {
      {"the user keeps it", IDNO, kExitProgramRunning, false},
      {"the user lets it exit", IDYES, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program;
    ASSERT_TRUE(program.Start(exe, ""));
    ASSERT_NE(program.WaitForMainWindow(), nullptr);
    ASSERT_TRUE(program.PostCommand(300));
    // The program counts a connection from the moment its monitor takes the daemon's output, a little
    // after the daemon's process appears; a close in that gap would end the program without a question.
    const e2e::StatusWindow status = e2e::StatusWindow::WaitFor(program.Id(), "office");
    ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << "no connection: " << status.StateLine();
    ASSERT_EQ(e2e::CountDaemonsUnder(folder_), 1);
    // An old time on the installed file shows whether the setup wrote it again.
    const FILETIME old = {0, 0x01D00000};
    {
      constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
      HANDLE file = CreateFileA(exe.c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      SetFileTime(file, nullptr, nullptr, &old);
      CloseHandle(file);
    }

    Program first;
    ASSERT_TRUE(first.Start(setupExe_, "/S"));
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = e2e::FindProcessWindow(program.Id(), "#32770", "Exit OpenVPN")); }))
        << "the program did not ask";
    EXPECT_EQ(Run(setupExe_, "/S"), 2u) << "a second setup at the same time";
    EXPECT_TRUE(first.Running());
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(c.answer, BN_CLICKED), 0);

    EXPECT_EQ(first.WaitForExit(kSetupDeadline), c.exitCode);
    WIN32_FILE_ATTRIBUTE_DATA attributes = {};
    ASSERT_TRUE(GetFileAttributesExA(exe.c_str(), GetFileExInfoStandard, &attributes));
    const bool written = CompareFileTime(&attributes.ftLastWriteTime, &old) != 0;
    EXPECT_EQ(written, c.replaced);
    EXPECT_EQ(program.Running(), !c.replaced);
    program.Terminate();
    e2e::KillDaemonsUnder(folder_);
  }
}

// Where a silent setup installs: /D= wins over the daemon's record; without a daemon it refuses.
TEST_F(SetupTest, SilentInstallGoesWhereTheDaemonIs) {
  const std::string empty = work_ + "\\NoDaemon";
  RemoveTree(empty);
  ASSERT_TRUE(CreateDirectoryA(empty.c_str(), nullptr));
  struct Case {
    const char* name;
    std::optional<std::string> record;  // HKLM\SOFTWARE\OpenVPN default value
    std::string arguments;
    DWORD exitCode;
  };
  const std::vector<Case> cases = {
      {"record", folder_, "/S", 0},
      {"/D= without a record", std::nullopt, "/S /D=" + folder_, 0},
      {"/D= over another record", empty, "/S /D=" + folder_, 0},
      {"record without a daemon", empty, "/S", kExitNoDaemon},
      {"/D= without a daemon", folder_, "/S /D=" + empty, kExitNoDaemon},
      {"no record", std::nullopt, "/S", kExitNoDaemon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kDaemonKey);
    if (c.record) WriteString(HKEY_LOCAL_MACHINE, kDaemonKey, "", *c.record);

    EXPECT_EQ(Run(setupExe_, c.arguments), c.exitCode);

    if (c.exitCode == 0) {
      EXPECT_TRUE(FileExists(Installed("bin\\corvixgui.exe")));
      EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, ""), folder_);
      EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation"), folder_);
    } else {
      ExpectNothingInstalled();
      EXPECT_FALSE(FileExists(empty + "\\bin\\corvixgui.exe"));
    }
    DeleteFileA(Installed("bin\\corvixgui.exe").c_str());
    DeleteFileA(Installed(kUninstaller).c_str());
    DeleteFileA(startMenuLink_.c_str());
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kSettingsKey);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey);
  }
}

// The menu lists the folder the daemon's service takes configurations from: its config_dir, else its
// folder's config. A folder the settings already name (an upgrade, or the administrator's) stays.
TEST_F(SetupTest, SilentInstallPointsTheConfigurationFolderAtTheServicesAndKeepsOneAlreadySet) {
  const std::string serviceFolder = work_ + "\\ServiceConfigs";
  const std::string ownFolder = work_ + "\\OwnConfigs";
  struct Case {
    const char* name;
    std::optional<std::string> serviceConfigDir;  // HKLM\SOFTWARE\OpenVPN config_dir
    std::optional<std::string> settingBefore;     // the settings key's config_dir before the setup
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the service's own setting, as its installer writes it", serviceFolder + "\\", std::nullopt, serviceFolder},
      {"no setting of the service: its folder's config", std::nullopt, std::nullopt, Installed("config")},
      {"an empty setting of the service counts as none", std::string(), std::nullopt, Installed("config")},
      {"a folder set before stays", serviceFolder, ownFolder, ownFolder},
      {"an empty folder set before is replaced", serviceFolder, std::string(), serviceFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(serviceFolder);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kDaemonKey);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kSettingsKey);
    WriteString(HKEY_LOCAL_MACHINE, kDaemonKey, "", folder_ + "\\");
    if (c.serviceConfigDir) WriteString(HKEY_LOCAL_MACHINE, kDaemonKey, "config_dir", *c.serviceConfigDir);
    if (c.settingBefore) WriteString(HKEY_LOCAL_MACHINE, kSettingsKey, "config_dir", *c.settingBefore);

    ASSERT_EQ(Run(setupExe_, "/S"), 0u);

    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, "config_dir"), c.expected);
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, ""), folder_);
    // The folder written is made when missing; one set before is not the setup's to make.
    EXPECT_EQ(FolderExists(serviceFolder), c.expected == serviceFolder);
    EXPECT_FALSE(FolderExists(ownFolder));
  }
  RemoveTree(serviceFolder);
}

// For one scenario the settings key reads as an ordinary user's does: setting
// values and making sub-keys are denied to everyone. The key's own security
// comes back at the end.
class KeyWithoutWriteRight {
 public:
  explicit KeyWithoutWriteRight(const std::string& path) {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, READ_CONTROL | WRITE_DAC | KEY_WOW64_64KEY, &key_) !=
        ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD size = 0;
    RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, nullptr, &size);
    saved_.resize(size);
    if (size == 0 || RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, saved_.data(), &size) != ERROR_SUCCESS) {
      saved_.clear();
    }
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) return;
    std::vector<BYTE> acl(1024);
    auto* list = reinterpret_cast<PACL>(acl.data());
    SECURITY_DESCRIPTOR descriptor = {};
    denied_ = InitializeAcl(list, static_cast<DWORD>(acl.size()), ACL_REVISION) &&
              AddAccessDeniedAce(list, ACL_REVISION, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, everyone) &&
              AddAccessAllowedAce(list, ACL_REVISION, KEY_ALL_ACCESS, everyone) &&
              InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) &&
              RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
    FreeSid(everyone);
  }
  ~KeyWithoutWriteRight() {
    if (key_ && !saved_.empty()) RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, saved_.data());
    if (key_) RegCloseKey(key_);
  }
  KeyWithoutWriteRight(const KeyWithoutWriteRight&) = delete;
  KeyWithoutWriteRight& operator=(const KeyWithoutWriteRight&) = delete;

  bool Denied() const { return denied_; }

 private:
  HKEY key_ = nullptr;
  std::vector<BYTE> saved_;
  bool denied_ = false;
};

bool CanSetValues(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// The setup has the program write every setting's default while it runs as an
// administrator, so the first start of a user who may only read the key finds
// nothing to write.
TEST_F(SetupTest, SilentInstallWritesTheDefaultsSoAUserWhoCannotWriteTheKeyStarts) {
  WriteString(HKEY_LOCAL_MACHINE, kDaemonKey, "", folder_ + "\\");
  ASSERT_EQ(Run(setupExe_, "/S"), 0u);

  const char* const names[] = {
      "config_dir",
      "config_ext",
      "exe_path",
      "log_dir",
      "log_append",
      "priority",
      "log_viewer",
      "editor",
      "allow_edit",
      "allow_service",
      "allow_password",
      "allow_proxy",
      "service_only",
      "show_balloon",
      "silent_connection",
      "show_script_window",
      "disconnect_on_suspend",
      "enable_auto_connect",
      "daemon_start",
      "passphrase_attempts",
      "connectscript_timeout",
      "disconnectscript_timeout",
      "preconnectscript_timeout",
      "stall_seconds",
  };
  for (const char* name : names) EXPECT_TRUE(ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, name).has_value()) << name;
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, "config_dir"), Installed("config"));
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, "exe_path"), Installed("bin\\openvpn.exe"));

  ASSERT_TRUE(CreateDirectoryA(Installed("config").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  WriteWholeFile(Installed("config\\office.ovpn"), kConfiguration);
  WriteWholeFile(Installed("config\\office.crt"), kCertificate);
  WriteString(HKEY_LOCAL_MACHINE, kSettingsKey, "enable_auto_connect", "0");
  const KeyWithoutWriteRight readOnly(kSettingsKey);
  ASSERT_TRUE(readOnly.Denied());
  if (CanSetValues(kSettingsKey)) {
    std::printf(
        "note: this system grants set-value despite the key's access "
        "list; the start below proves less\n");
  }
  const std::string exe = Installed("bin\\corvixgui.exe");
  ASSERT_TRUE(program_.Start(exe, ""));
  ASSERT_NE(program_.WaitForMainWindow(), nullptr) << "the first start without the right to write did not come up";
  // Exit, as a user would, so that the installation can go with the scenario.
  ASSERT_TRUE(program_.PostCommand(223));
  EXPECT_EQ(program_.WaitForExit(), 0u);
}

}  // namespace
}  // namespace setup_test
