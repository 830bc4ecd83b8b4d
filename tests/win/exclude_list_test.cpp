/*
 * Runs EditExcludeList against real folders and a settings table filled by hand, then reads the
 * files back byte for byte. Each row puts one exclude list in the folder the command should use
 * and another in the other folder, so the test sees both the rewrite and what was left alone.
 * Settings and table are shared by the whole process, hence the resets.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "launch_programs.h"
#include "win_test_support.h"

namespace corvix {
namespace {

std::string TempFolder(const std::string& name) {
  char base[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, base);
  return std::string(base) + name + "-" + std::to_string(GetCurrentProcessId());
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Read(const std::string& path) {
  // Binary mode matters: a text stream would turn CR LF into LF and hide the very difference under
  // test.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The exclude list goes to the editor from the first entry's folder, or from the configuration folder
// while there is no entry. The editor here cannot start, so the command ends with its message.
TEST(EditExcludeList, NormalisesTheListInTheFirstEntrysFolderOrTheConfigurationFolder) {
  const std::string config = TempFolder("corvix-exclude");
  const std::string sub = config + "\\sub";
  CreateDirectoryA(config.c_str(), nullptr);
  CreateDirectoryA(sub.c_str(), nullptr);
  struct Case {
    int count;
    std::string entryFolder;
    std::string usedFolder;
  };
  const Case cases[] = {
      {0, config + "\\stale", config},
      {1, sub, sub},
      {2, config, config},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usedFolder + " with " + std::to_string(c.count) + " entries");
    testing::ResetSettings();
    testing::ResetTable();
    TheSettings().config_dir = config;
    TheSettings().editor = config + "\\no-such-editor.exe";
    // Filled in even for the row with count 0, so only the count can tell the command to ignore
    // it; that row's folder is never created.
    TheTable().records[0].config_dir = c.entryFolder;
    TheTable().records[1].config_dir = config;
    TheTable().count = c.count;
    const std::string other = (c.usedFolder == sub ? config : sub) + "\\exclude.txt";
    // Holds a lone LF, a lone CR, a CR LF and an unended last line; all four must come back ending
    // in CR LF.
    Write(c.usedFolder + "\\exclude.txt", "10.0.0.1\n# office\r10.0.0.2\r\n10.0.0.3");
    Write(other, "10.9.9.9\n");
    testing::MessageBoxWatcher boxes;
    EditExcludeList();
    // Stops the test here if no message came, as front() on an empty list is undefined.
    ASSERT_TRUE(testing::WaitUntil([&] { return !boxes.Texts().empty(); }));
    EXPECT_EQ(boxes.Texts().front(), "Error starting config-editor: " + TheSettings().editor);
    EXPECT_EQ(Read(c.usedFolder + "\\exclude.txt"), "10.0.0.1\r\n# office\r\n10.0.0.2\r\n10.0.0.3\r\n");
    EXPECT_EQ(Read(other), "10.9.9.9\n");
  }
  // RemoveDirectoryA takes only empty folders, so the files go first and the inner folder before
  // the outer.
  for (const std::string& folder : {config, sub}) DeleteFileA((folder + "\\exclude.txt").c_str());
  RemoveDirectoryA(sub.c_str());
  RemoveDirectoryA(config.c_str());
  testing::ResetTable();
}

}  // namespace
}  // namespace corvix
