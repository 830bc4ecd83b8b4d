/*
 * Looks programs up in a fixed set of files, so the results do not depend on the machine that runs
 * the tests. Exists answers from that set and is handed to FindProgram and ResolveProgramSetting
 * as their file check, along with a list of folders. The rule under test is that relative paths
 * are neither searched nor accepted, since they would let the current folder decide which program
 * is found. ResolveProgramSetting also splits a setting into program and arguments, and
 * AbsolutePathEntries reads a folder list.
 */
#include "program_lookup.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace corvix {
namespace {

// "C:\Work" plays the current folder: it holds a program of every name, and is
// never searched.
const std::set<std::string> kFiles = {
    "C:\\Corvix\\bin\\route.exe",
    "C:\\Windows\\system32\\route.exe",
    "C:\\Windows\\system32\\notepad.exe",
    "C:\\Windows\\notepad.exe",
    "C:\\Windows\\regedit.exe",
    "C:\\Tools\\edit",
    "C:\\Program Files\\X\\viewer.exe",
    "C:\\Program.exe",
    "\\\\server\\share\\view.exe",
    "C:\\Work\\route.exe",
    "C:\\Work\\notepad.exe",
    "C:\\Work\\sub\\tool.exe",
    "C:\\Work\\mine.exe",
};

// The match is exact in case and backslashes, so a path spelled differently from kFiles counts as
// missing.
bool Exists(const std::string& path) { return kFiles.count(path) > 0; }

const std::vector<std::string> kRouteFolders = {"C:\\Corvix\\bin", "C:\\Windows\\system32"};
// Order decides: notepad.exe is in both system32 and C:\Windows, and the earlier folder must win.
const std::vector<std::string> kEditorFolders = {"C:\\Corvix\\bin\\", "C:\\Windows\\system32", "C:\\Windows", "."};

struct FindCase {
  const char* name;
  std::string program;
  std::vector<std::string> folders;
  std::string expected;
};

TEST(FindProgram, TakesAbsolutePathsAsTheyStandAndBareNamesFromTheFoldersOnly) {
  // A bare name goes through the folders in order, and .exe is tried when the name alone is not
  // found, so regedit gives C:\Windows\regedit.exe. C:route.exe has a drive but no root; Windows
  // would take it from that drive's current folder, so it counts as relative.
  const FindCase cases[] = {
      {"beside the program first", "route", kRouteFolders, "C:\\Corvix\\bin\\route.exe"},
      {"then the system folder", "route", {"C:\\Empty", "C:\\Windows\\system32"}, "C:\\Windows\\system32\\route.exe"},
      {"with its extension", "notepad.exe", kEditorFolders, "C:\\Windows\\system32\\notepad.exe"},
      {"later folder", "regedit", kEditorFolders, "C:\\Windows\\regedit.exe"},
      {"absolute path", "C:\\Windows\\notepad.exe", kRouteFolders, "C:\\Windows\\notepad.exe"},
      {"absolute without .exe", "C:\\Program Files\\X\\viewer", {}, "C:\\Program Files\\X\\viewer.exe"},
      {"file without extension", "C:\\Tools\\edit", {}, "C:\\Tools\\edit"},
      {"network path", "\\\\server\\share\\view.exe", {}, "\\\\server\\share\\view.exe"},
      {"missing absolute", "C:\\Gone\\viewer.exe", kEditorFolders, ""},
      {"only in the current folder", "mine.exe", kEditorFolders, ""},
      {"relative folder", "sub\\tool.exe", kEditorFolders, ""},
      {"dot folder", ".\\route.exe", kRouteFolders, ""},
      {"drive-relative", "C:route.exe", kRouteFolders, ""},
      {"relative folders are skipped", "notepad.exe", {".", "", "Work"}, ""},
      {"empty", "", kRouteFolders, ""},
  };
  for (const FindCase& c : cases) EXPECT_EQ(FindProgram(c.program, c.folders, Exists), c.expected) << c.name;
}

TEST(FindProgram, NeverAsksAboutARelativePath) {
  std::vector<std::string> asked;
  const FileExists record = [&asked](const std::string& path) {
    asked.push_back(path);
    return false;
  };
  // record finds nothing, so the search runs to its end and asked holds the candidates in order:
  // the plain name, then the name with .exe. The second call adds nothing, because sub\route.exe
  // is neither absolute nor bare.
  FindProgram("route", {".", "C:\\Windows\\system32", "sub"}, record);
  FindProgram("sub\\route.exe", {"C:\\Windows"}, record);
  for (const std::string& path : asked) EXPECT_TRUE(IsAbsolutePath(path)) << path;
  EXPECT_EQ(asked, (std::vector<std::string>{"C:\\Windows\\system32\\route", "C:\\Windows\\system32\\route.exe"}));
}

struct SettingCase {
  const char* name;
  std::string setting;
  std::string program;
  std::string arguments;
};

TEST(ResolveProgramSetting, SplitsTheProgramFromItsArguments) {
  // C:\Program.exe exists, so the order of tries matters: for the viewer path with -r -x, the
  // longer path must win over the piece before the first blank. For the Gone path no longer piece
  // exists, so the cut falls at the first blank and the rest becomes arguments. Arguments keep
  // their leading blank.
  const SettingCase cases[] = {
      {"bare name", "notepad.exe", "C:\\Windows\\system32\\notepad.exe", ""},
      {"bare name with arguments", "notepad.exe /A", "C:\\Windows\\system32\\notepad.exe", " /A"},
      {"path with blanks", "C:\\Program Files\\X\\viewer.exe", "C:\\Program Files\\X\\viewer.exe", ""},
      {"path with blanks and arguments", "C:\\Program Files\\X\\viewer.exe -r -x", "C:\\Program Files\\X\\viewer.exe",
       " -r -x"},
      {"quoted", "\"C:\\Program Files\\X\\viewer.exe\"", "C:\\Program Files\\X\\viewer.exe", ""},
      {"quoted with arguments", "\"C:\\Program Files\\X\\viewer.exe\" -r", "C:\\Program Files\\X\\viewer.exe", " -r"},
      {"quoted bare name", "\"regedit\"", "C:\\Windows\\regedit.exe", ""},
      {"unclosed quote", "\"C:\\Windows\\notepad.exe", "C:\\Windows\\notepad.exe", ""},
      {"only in the current folder", "mine.exe /x", "", " /x"},
      {"missing path with blanks", "C:\\Program Files\\Gone\\viewer.exe", "C:\\Program.exe",
       " Files\\Gone\\viewer.exe"},
      {"empty", "", "", ""},
  };
  for (const SettingCase& c : cases) {
    const ProgramCommand command = ResolveProgramSetting(c.setting, kEditorFolders, Exists);
    EXPECT_EQ(command.program, c.program) << c.name;
    EXPECT_EQ(command.arguments, c.arguments) << c.name;
  }
}

// Entries are split at semicolons; the dot, the empty entry and tools fall out, and the quotes
// around the Git folder are removed.
TEST(AbsolutePathEntries, KeepsOnlyAbsoluteFolders) {
  EXPECT_EQ(
      AbsolutePathEntries("C:\\Windows\\system32;.;;tools;\"C:\\Program "
                          "Files\\Git\\cmd\";\\\\srv\\bin;C:\\W"),
      (std::vector<std::string>{"C:\\Windows\\system32", "C:\\Program Files\\Git\\cmd", "\\\\srv\\bin", "C:\\W"}));
  EXPECT_TRUE(AbsolutePathEntries("").empty());
}

}  // namespace
}  // namespace corvix
