#include "exclude_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvix {
namespace {

TEST(ExcludeListFolder, IsTheFirstEntrysFolderOrTheConfigurationFolderWhenThereIsNone) {
  struct Case {
    std::vector<std::string> entryFolders;
    std::string folder;
  };
  const std::string configDir = R"(C:\Corvix\config)";
  const Case cases[] = {
      {{R"(C:\Corvix\config)", R"(C:\Corvix\config\b)"}, R"(C:\Corvix\config)"},
      {{R"(C:\Corvix\config\sub)"}, R"(C:\Corvix\config\sub)"},  // a sub-folder's entry comes first
      {{}, configDir},
  };
  for (const Case& c : cases) {
    ConnectionTable table;
    // A stale first entry of an earlier scan must not count once the table is empty.
    table.records[0].config_dir = R"(C:\stale)";
    for (std::size_t i = 0; i < c.entryFolders.size(); ++i) table.records[i].config_dir = c.entryFolders[i];
    table.count = static_cast<int>(c.entryFolders.size());
    EXPECT_EQ(ExcludeListFolder(table, configDir), c.folder);
  }
}

}  // namespace
}  // namespace corvix
