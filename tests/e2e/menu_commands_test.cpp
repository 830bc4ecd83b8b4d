// The tray menu's single commands that hand work to the shell or another program: start with Windows
// (229), the exclude list in the editor (227), and the vendor's page (224, 900).
#include <objbase.h>
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace e2e {
namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool EqualIgnoringCase(std::string a, std::string b) {
  CharLowerA(a.data());
  CharLowerA(b.data());
  return a == b;
}

// This is the startup folder shared by all users, and TRUE has the shell create it if it is
// missing. `folder` starts zeroed, so after a failed call the result is just "\Corvix GUI.lnk".
std::string StartupShortcut() {
  char folder[MAX_PATH] = {};
  SHGetSpecialFolderPathA(nullptr, folder, CSIDL_COMMON_STARTUP, TRUE);
  return std::string(folder) + "\\Corvix GUI.lnk";
}

struct LinkContent {
  std::string target;
  std::string description;
  std::string arguments;
};

// The shortcut as the shell reads it.
std::optional<LinkContent> ReadLink(const std::string& path) {
  // The shell link is a COM object, so the thread enters an apartment first. Failures below only
  // skip the inner blocks and do not return, so the matching CoUninitialize is reached each time.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::optional<LinkContent> content;
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    const std::wstring wide(path.begin(), path.end());
    if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ))) {
      char text[MAX_PATH] = {};
      LinkContent read;
      link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
      read.target = text;
      // The three getters share this buffer; clearing it keeps a failed call from passing on the
      // text of the field before.
      text[0] = '\0';
      link->GetDescription(text, MAX_PATH);
      read.description = text;
      text[0] = '\0';
      link->GetArguments(text, MAX_PATH);
      read.arguments = text;
      content = read;
    }
  }
  // A pointer is still null if its step failed. Both interfaces have to be released before
  // CoUninitialize, which may unload the code behind them.
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  return content;
}

// A copy of the script tool under another name in `folder`, emptied first: it notes each start ("ran: "
// command line, "in: " current folder) in planted-ran.txt beside itself.
std::string InstallRecorder(const std::string& folder, const std::string& name) {
  CreateDirectoryA(folder.c_str(), nullptr);
  // Starts noted by an earlier run would otherwise satisfy a wait at once.
  DeleteFileA((folder + "\\planted-ran.txt").c_str());
  const std::string path = folder + "\\" + name;
  CopyFileA(PathFromEnvironment("SCRIPT_TOOL_EXE").c_str(), path.c_str(), FALSE);
  return path;
}

// The editor's command line holds at most 199 characters; the scenarios' folders are long already.
constexpr const char* kShortRecorderFolder = "C:\\corvix-recorder";

struct RecordedStart {
  std::string commandLine;
  std::string folder;
};

// Makes one entry per "ran: " line, and an "in: " line fills in the folder of the entry before it:
// "ran: edit.exe x" followed by "in: C:\a" gives {"edit.exe x", "C:\a"}. With no file yet the list
// is empty, so callers can poll this until a start appears.
std::vector<RecordedStart> RecordedStarts(const std::string& recorderFolder) {
  std::vector<RecordedStart> starts;
  const auto text = ReadWholeFile(recorderFolder + "\\planted-ran.txt");
  if (!text) return starts;
  for (std::string line : NonEmptyLines(*text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (StartsWith(line, "ran: ")) starts.push_back({line.substr(5), {}});
    if (StartsWith(line, "in: ") && !starts.empty()) starts.back().folder = line.substr(4);
  }
  return starts;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The shortcut lives in the shared startup folder and so outlasts a scenario. It is deleted before
// each one, which fixes the starting state as absent, and again afterwards.
class AutoRunTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    DeleteFileA(StartupShortcut().c_str());
  }
  void TearDown() override {
    E2eTest::TearDown();
    DeleteFileA(StartupShortcut().c_str());
  }

  // Posts `times` commands 229 at once and waits until the main window has handled them all.
  void Switch(int times) {
    // A failed ASSERT returns from this helper only, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    for (int i = 0; i < times; ++i) ASSERT_TRUE(Command(229));
    ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  }
};

TEST_F(AutoRunTest, CommandCreatesTheStartupShortcutToTheProgramAndRemovesItAgain) {
  install_.WriteConfig("a.ovpn", "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const std::string shortcut = StartupShortcut();

  // SetUp removed the shortcut, so this command switches it on and the next one off; the setting
  // has to follow both times.
  ASSERT_NO_FATAL_FAILURE(Switch(1));
  ASSERT_TRUE(Exists(shortcut)) << shortcut;
  const std::optional<LinkContent> link = ReadLink(shortcut);
  ASSERT_TRUE(link.has_value());
  EXPECT_TRUE(EqualIgnoringCase(link->target, install_.ProgramPath())) << link->target;
  EXPECT_EQ(link->description, "Corvix GUI");
  EXPECT_EQ(link->arguments, "");
  EXPECT_EQ(ReadSettingsValue("enable_auto_connect"), "1");

  ASSERT_NO_FATAL_FAILURE(Switch(1));
  EXPECT_FALSE(Exists(shortcut));
  EXPECT_EQ(ReadSettingsValue("enable_auto_connect"), "0");
}

TEST_F(AutoRunTest, RequestsArrivingTogetherAreTakenOneAfterTheOther) {
  install_.WriteConfig("a.ovpn", "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  struct Case {
    int times;
    bool present;
  };
  // Starting without the shortcut each time: an even number of switches ends where it began.
  for (const Case& c : {Case{2, false}, Case{3, true}, Case{3, false}}) {
    SCOPED_TRACE(c.times);
    // The program keeps running between the cases, so each starts where the last one ended: 2
    // switches from absent end absent, 3 more end present, and 3 from present end absent again.
    ASSERT_NO_FATAL_FAILURE(Switch(c.times));
    EXPECT_EQ(Exists(StartupShortcut()), c.present);
    EXPECT_EQ(ReadSettingsValue("enable_auto_connect"), c.present ? "1" : "0");
  }
}

struct ExcludeCase {
  const char* name;
  std::vector<std::string> configs;  // under config\, "sub\b.ovpn" for a sub-folder
  std::string folder;                // where exclude.txt is expected, under the installation
};

class ExcludeListTest : public E2eTest, public ::testing::WithParamInterface<ExcludeCase> {};

TEST_P(ExcludeListTest, NormalisedAndEdited) {
  const ExcludeCase& c = GetParam();
  const std::string editor = InstallRecorder(kShortRecorderFolder, "edit.exe");
  // With the recorder as the editor, command 227 leaves behind the command line and current folder
  // it used, and no real editor opens.
  ResetSettings({{"enable_auto_connect", "0"}, {"editor", editor}});
  CreateDirectoryA((install_.ConfigFolder() + "\\sub").c_str(), nullptr);
  for (const std::string& config : c.configs) install_.WriteConfig(config, "#fake wait\n");
  const std::string folder = install_.Folder() + "\\" + c.folder;
  // The text holds a lone LF, a lone CR, a CR LF and a last line with no break at all. After the
  // command each of the four lines must end in CR LF, with their order and the comment line kept.
  WriteWholeFile(folder + "\\exclude.txt", "192.0.2.1\n# printers\r192.0.2.2\r\n192.0.2.3");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());

  ASSERT_TRUE(Command(227));
  ASSERT_TRUE(WaitUntil([&] { return !RecordedStarts(kShortRecorderFolder).empty(); })) << ErrorSummary();
  const RecordedStart start = RecordedStarts(kShortRecorderFolder).front();
  // The leading space and the quotes check that the path is the last argument and stays in one
  // piece even if a folder name holds a space.
  EXPECT_TRUE(EndsWith(start.commandLine, " \"" + folder + "\\exclude.txt\"")) << start.commandLine;
  EXPECT_NE(start.commandLine.find("edit.exe"), std::string::npos) << start.commandLine;
  EXPECT_TRUE(EqualIgnoringCase(start.folder, folder)) << start.folder;
  EXPECT_EQ(ReadWholeFile(folder + "\\exclude.txt"), "192.0.2.1\r\n# printers\r\n192.0.2.2\r\n192.0.2.3\r\n");
}

// exclude.txt is expected beside the first configuration: a.ovpn in config comes before
// sub\b.ovpn, a lone sub\b.ovpn moves it to config\sub, and with no configuration it is config
// again.
INSTANTIATE_TEST_SUITE_P(
    Folders, ExcludeListTest,
    ::testing::Values(ExcludeCase{"FirstConfiguration", {"a.ovpn", "sub\\b.ovpn"}, "config"},
                      ExcludeCase{"SubFolderFirst", {"sub\\b.ovpn"}, "config\\sub"},
                      ExcludeCase{"NoConfiguration", {}, "config"}),
    [](const ::testing::TestParamInfo<ExcludeCase>& info) { return std::string(info.param.name); });

// A registry text value set for one scenario and put back as it was.
class TemporaryRegistryText {
 public:
  // Saves what the value held, then writes the new text. If the key cannot be opened or created,
  // Set() stays false, so a test checks it before relying on the value.
  TemporaryRegistryText(HKEY root, std::string path, std::string name, const std::string& text)
      : root_(root), path_(std::move(path)), name_(std::move(name)) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root_, path_.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      return;
    }
    char old[2048] = {};
    // One byte is held back, so the zeroed buffer still ends in NUL when the stored text does not.
    DWORD size = sizeof old - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key, ValueName(), nullptr, &type, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS) {
      old_ = std::string(old);
      // Kept so that, for example, a REG_EXPAND_SZ value does not come back as REG_SZ.
      oldType_ = type;
    }
    set_ = RegSetValueExA(key, ValueName(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  // An empty old_ means no earlier value was read, so the value is deleted and not rewritten.
  ~TemporaryRegistryText() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root_, path_.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    if (old_) {
      RegSetValueExA(key, ValueName(), 0, oldType_, reinterpret_cast<const BYTE*>(old_->c_str()),
                     static_cast<DWORD>(old_->size() + 1));
    } else {
      RegDeleteValueA(key, ValueName());
    }
    RegCloseKey(key);
  }
  TemporaryRegistryText(const TemporaryRegistryText&) = delete;
  TemporaryRegistryText& operator=(const TemporaryRegistryText&) = delete;
  bool Set() const { return set_; }

 private:
  // A null name addresses the key's default value, which is where a shell command is kept.
  const char* ValueName() const { return name_.empty() ? nullptr : name_.c_str(); }

  HKEY root_;
  std::string path_;
  std::string name_;
  std::optional<std::string> old_;
  DWORD oldType_ = REG_SZ;
  bool set_ = false;
};

class VendorPageTest : public E2eTest {};

TEST_F(VendorPageTest, BannerAndBuyHandTheVendorsAddressToTheShellAndNoBrowserStarts) {
  const std::string recorder = install_.Folder() + "\\recorder";
  const std::string browser = InstallRecorder(recorder, "browser.exe");
  // For this scenario the https handler of the throw-away prefix is the recorder, and Wine's own
  // launcher of host browsers is given none to start, should the handler be passed by.
  const TemporaryRegistryText handler(HKEY_LOCAL_MACHINE, "Software\\Classes\\https\\shell\\open\\command", "",
                                      "\"" + browser + "\" \"%1\"");
  const TemporaryRegistryText noHostBrowser(HKEY_CURRENT_USER, "Software\\Wine\\WineBrowser", "Browsers",
                                            "corvix-no-browser");
  // Checked before the program starts, since without both values the commands could reach a real
  // browser. The two objects live until the test returns, also through a failed ASSERT, and
  // restore the registry then.
  ASSERT_TRUE(handler.Set() && noHostBrowser.Set());
  install_.WriteConfig("a.ovpn", "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());

  ASSERT_TRUE(Command(224));
  ASSERT_TRUE(Command(900));
  // Two commands should give one start each; this waits for at least two, and the exact count at
  // the end catches an extra one.
  ASSERT_TRUE(WaitUntil([&] { return RecordedStarts(recorder).size() >= 2; })) << ErrorSummary();
  for (const RecordedStart& start : RecordedStarts(recorder)) {
    EXPECT_TRUE(EndsWith(start.commandLine, "https://www.corvix.example/buy\"") ||
                EndsWith(start.commandLine, "https://www.corvix.example/buy"))
        << start.commandLine;
  }
  EXPECT_EQ(RecordedStarts(recorder).size(), 2u);
}

}  // namespace
}  // namespace e2e
