/*
 * Checks which settings QuoteProgramPath puts in quotes. It is given a file check, here answered
 * from a fixed set, and quotes a setting only when the whole text is a path that the check finds;
 * other settings come back unchanged. A second test records the paths asked about, to pin down
 * when .exe is tried.
 */
#include "program_path.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace corvix {
namespace {

const std::set<std::string> kFiles = {
    "C:\\Program Files\\X\\viewer.exe",
    "C:\\Program Files\\Y\\edit",  // a program file without an extension
    "C:\\Program Files\\Z\\editor.exe",
    "C:\\WINDOWS\\notepad.exe",
};

struct QuoteCase {
  const char* name;
  std::string setting;
  std::string expected;
};

TEST(QuoteProgramPath, QuotesOnlyAWholeSettingThatNamesAnExistingProgram) {
  // C:\WINDOWS\notepad.exe /A as a whole names no file, so it stays as it is; quotes around it
  // would make the argument part of the path. An editor found only as editor.exe is quoted without
  // adding .exe.
  const QuoteCase cases[] = {
      {"path with blanks", "C:\\Program Files\\X\\viewer.exe", "\"C:\\Program Files\\X\\viewer.exe\""},
      {"path without blanks", "C:\\WINDOWS\\notepad.exe", "\"C:\\WINDOWS\\notepad.exe\""},
      {"file without extension", "C:\\Program Files\\Y\\edit", "\"C:\\Program Files\\Y\\edit\""},
      {".exe left out", "C:\\Program Files\\Z\\editor", "\"C:\\Program Files\\Z\\editor\""},
      {"already quoted", "\"C:\\Program Files\\X\\viewer.exe\"", "\"C:\\Program Files\\X\\viewer.exe\""},
      {"quoted with arguments", "\"C:\\Program Files\\X\\viewer.exe\" -r", "\"C:\\Program Files\\X\\viewer.exe\" -r"},
      {"program with arguments", "C:\\WINDOWS\\notepad.exe /A", "C:\\WINDOWS\\notepad.exe /A"},
      {"bare name found on the search path", "notepad.exe", "notepad.exe"},
      {"missing program", "C:\\Program Files\\Gone\\viewer.exe", "C:\\Program Files\\Gone\\viewer.exe"},
      {"empty setting", "", ""},
  };
  const FileExists exists = [](const std::string& path) { return kFiles.count(path) > 0; };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(QuoteProgramPath(c.setting, exists), c.expected) << c.name;
  }
}

TEST(QuoteProgramPath, AddsExeOnlyToANameWithoutExtension) {
  std::set<std::string> asked;
  const FileExists record = [&asked](const std::string& path) {
    asked.insert(path);
    return false;
  };
  // The dot in the folder name Tools.d is no extension, so viewer is also asked about with .exe;
  // viewer.cmd has an extension and is asked about as it stands.
  QuoteProgramPath("C:\\Tools.d\\viewer", record);
  QuoteProgramPath("C:\\Tools\\viewer.cmd", record);
  EXPECT_EQ(asked, (std::set<std::string>{"C:\\Tools.d\\viewer", "C:\\Tools.d\\viewer.exe", "C:\\Tools\\viewer.cmd"}));
}

}  // namespace
}  // namespace corvix
