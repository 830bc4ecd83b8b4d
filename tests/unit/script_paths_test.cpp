/*
 * Checks two string builders: ScriptPath, which joins folder, configuration name and suffix within
 * fixed length limits, and ScriptCommandLine, which quotes an interpreter and a script for a /c
 * call. The tests compare text only and run no script.
 */
#include "script_paths.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

struct PathCase {
  // Not owned: a row built from a std::string needs that string to outlive the table.
  const char* configDir;
  std::string configName;
  std::string_view suffix;
  std::string expected;
};

TEST(ScriptPath, NamesTheBatchFileBesideTheConfiguration) {
  const std::string name95(95, 'n');
  // 3 + 240 = 243 characters. With the 14 of "\office_up.bat" the path would be 257, so the
  // expected text loses its final "at".
  const std::string longDir = "C:\\" + std::string(240, 'd');
  const PathCase cases[] = {
      {"C:\\Corvix\\config", "office", kPreConnectSuffix, "C:\\Corvix\\config\\office_pre.bat"},
      {"C:\\Corvix\\config", "office", kConnectSuffix, "C:\\Corvix\\config\\office_up.bat"},
      {"C:\\Corvix\\config", "office", kDisconnectSuffix, "C:\\Corvix\\config\\office_down.bat"},
      {"C:\\Program Files\\Corvix\\config\\work", "home office", kConnectSuffix,
       "C:\\Program Files\\Corvix\\config\\work\\home office_up.bat"},
      // The file name holds at most 99 characters: "_up.bat" loses its last three.
      {"C:\\c", name95, kConnectSuffix, "C:\\c\\" + name95 + "_up."},
      {"C:\\c", name95, kDisconnectSuffix, "C:\\c\\" + name95 + "_dow"},
      // The whole path holds at most 255.
      {longDir.c_str(), "office", kConnectSuffix, (longDir + "\\office_up.bat").substr(0, 255)},
  };
  for (const PathCase& c : cases) EXPECT_EQ(ScriptPath(c.configDir, c.configName, c.suffix), c.expected);
}

TEST(ScriptCommandLine, QuotesTheInterpreterAndTheScript) {
  EXPECT_EQ(ScriptCommandLine("C:\\windows\\system32\\cmd.exe", "C:\\Program Files\\Corvix\\config\\office_up.bat"),
            "\"C:\\windows\\system32\\cmd.exe\" /c \"\"C:\\Program Files\\Corvix\\config\\office_up.bat\"\"");
  // The script gets a second pair of quotes because cmd.exe strips the outer pair after /c, and
  // the inner pair must remain to hold the spaces and the ampersand together.
  EXPECT_EQ(ScriptCommandLine("C:\\Win Dir\\cmd.exe", "C:\\a & b\\x_pre.bat"),
            "\"C:\\Win Dir\\cmd.exe\" /c \"\"C:\\a & b\\x_pre.bat\"\"");
}

}  // namespace
}  // namespace corvix
