/*
 * Checks the shortcut that starts the program at logon: creating it, replacing or deleting it, and
 * where it belongs. The tests that write do so in a scratch folder of their own and read the
 * result back through the shell's link object instead of trusting the code under test. The real
 * startup folder is only looked up, never written to.
 */
#include "auto_run.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <string>

#include "com_ref.h"
#include "text.h"

namespace corvix {
namespace {

// A fresh folder under the temporary folder, removed with what it holds.
class ScratchFolder {
 public:
  // GetTempPathA ends its result with a backslash, so the name is appended directly. The process
  // id keeps test programs that run at the same time apart.
  ScratchFolder() {
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    path_ = std::string(base) + "corvix-auto-run-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  // A test may leave a file or a folder under the link's name, so both removals are tried and the
  // unfitting one just fails. The link has to go first because RemoveDirectoryA removes only empty
  // folders.
  ~ScratchFolder() {
    RemoveDirectoryA(File("Corvix GUI.lnk").c_str());
    DeleteFileA(File("Corvix GUI.lnk").c_str());
    RemoveDirectoryA(path_.c_str());
  }
  // A copy would delete the folder while the other object still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string File(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

struct LinkContent {
  std::string path;
  std::string description;
  std::string arguments;
  std::string folder;
};

// Reads a shell link back through the shell's own link object.
LinkContent ReadLink(const std::string& linkPath) {
  // Any failure returns the content as filled so far, which is empty. The apartment is declared
  // before the references and is therefore destroyed after them.
  LinkContent content;
  win::ComApartment apartment;
  win::ComRef<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.out()))) {
    return content;
  }
  win::ComRef<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.out()))) return content;
  const std::wstring wide(linkPath.begin(), linkPath.end());
  if (FAILED(file->Load(wide.c_str(), STGM_READ))) return content;
  char text[MAX_PATH] = {};
  link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  content.path = text;
  // Clearing the buffer before the next getter keeps the previous text from being taken for its
  // result if that call fails.
  text[0] = '\0';
  link->GetDescription(text, MAX_PATH);
  content.description = text;
  text[0] = '\0';
  link->GetArguments(text, MAX_PATH);
  content.arguments = text;
  text[0] = '\0';
  link->GetWorkingDirectory(text, MAX_PATH);
  content.folder = text;
  return content;
}

TEST(AutoRun, ShortcutStartsThisProgramWithoutArguments) {
  ScratchFolder folder;
  const std::string link = folder.File("Corvix GUI.lnk");
  const std::string target = OwnProgramPath();
  ASSERT_TRUE(CreateShortcut(target, link, "Corvix GUI", ""));
  const LinkContent content = ReadLink(link);
  EXPECT_TRUE(TextEqualsIgnoreCase(content.path, target)) << content.path << " vs " << target;
  EXPECT_EQ(content.description, "Corvix GUI");
  EXPECT_EQ(content.arguments, "");
  EXPECT_EQ(content.folder, "");
}

// Covers all four combinations of an existing shortcut and the wanted state, each in a fresh
// folder. The old shortcut carries "--old", so empty arguments afterwards show that it was
// replaced.
TEST(AutoRun, SwitchCreatesOrDeletesTheShortcutWhateverWasThere) {
  struct Case {
    bool present;
    bool on;
  };
  const Case cases[] = {{false, true}, {true, true}, {true, false}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "present " << c.present << ", on " << c.on);
    ScratchFolder folder;
    const std::string link = folder.File("Corvix GUI.lnk");
    if (c.present) {
      ASSERT_TRUE(CreateShortcut("C:\\elsewhere\\old.exe", link, "old", "--old"));
    }
    ASSERT_EQ(ShortcutExists(link), c.present);
    SetShortcut(link, c.on, OwnProgramPath());
    EXPECT_EQ(ShortcutExists(link), c.on);
    if (c.on) {
      EXPECT_EQ(ReadLink(link).arguments, "");  // replaced, not kept
    }
  }
}

// A folder named like the link must count as no shortcut, and neither switching on nor switching
// off may change that.
TEST(AutoRun, AFolderInTheShortcutsPlaceIsNeitherTakenForItNorReplaced) {
  ScratchFolder folder;
  const std::string link = folder.File("Corvix GUI.lnk");
  ASSERT_TRUE(CreateDirectoryA(link.c_str(), nullptr));
  EXPECT_FALSE(ShortcutExists(link));
  SetShortcut(link, true, OwnProgramPath());
  EXPECT_FALSE(ShortcutExists(link));
  SetShortcut(link, false, OwnProgramPath());
  EXPECT_NE(GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// An empty path stands for a missing startup folder. The two probes look where a name joined to an
// empty folder would end up: the root of the current drive and the current folder.
TEST(AutoRun, WithoutAStartupFolderNothingIsWrittenAnywhere) {
  EXPECT_FALSE(ShortcutExists(""));
  SetShortcut("", true, OwnProgramPath());
  EXPECT_EQ(GetFileAttributesA("\\Corvix GUI.lnk"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA("Corvix GUI.lnk"), INVALID_FILE_ATTRIBUTES);
}

// Only compares paths, so the machine's startup folder stays untouched.
TEST(AutoRun, ShortcutLivesInTheAllUsersStartupFolderAndPointsAtTheRunningFile) {
  const std::string folder = GetSpecialFolder(CSIDL_COMMON_STARTUP);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(AutoRunShortcutPath(), folder + "\\Corvix GUI.lnk");
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  EXPECT_EQ(OwnProgramPath(), module);
}

}  // namespace
}  // namespace corvix
