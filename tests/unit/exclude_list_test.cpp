/*
 * Checks the steps that turn an exclude list into route commands: the text is split into lines,
 * the lines are reduced to plain IPv4 addresses, and an address is put into an add or delete
 * command. A further test covers the choice of the folder for the list, which depends on the
 * connection table.
 */
#include "exclude_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvix {
namespace {

using Lines = std::vector<std::string>;

// A carriage return with a line feed is one line end, but the reverse order is two and leaves an
// empty line between. A line end at the close of the text opens no further line.
TEST(SplitTextLines, EveryLineEndKind) {
  const struct {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text;
}

TEST(ExcludeEntries, CleansAndSkips) {
  const struct {
    const char* name;
    Lines lines;
    Lines entries;
  } cases[] = {
      {"comment, empty line, blanks around", {"# hosts outside the tunnel", "", "  203.0.113.9  "}, {"203.0.113.9"}},
      {"control characters and encoded line ends", {"\t198.51.100.4#13#10\x1f", "#13#10#13#10"}, {"198.51.100.4"}},
      {"comment after clean-up", {"  #203.0.113.9"}, {}},
      {"not IPv4", {"vpn.example.com", "203.0.113.9 & route -f", "203.0.113.0/24", "203.0.113.9"}, {"203.0.113.9"}},
      {"file order kept", {"10.0.0.2", "10.0.0.1"}, {"10.0.0.2", "10.0.0.1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ExcludeEntries(c.lines), c.entries) << c.name;
}

// The full mask limits the route to one host. Deleting needs no gateway, so the old one need not
// be known by then.
TEST(ExcludeCommands, AddThroughTheOldGatewayDeleteByAddress) {
  EXPECT_EQ(ExcludeAddCommand("203.0.113.9", "192.168.1.1"), "route add 203.0.113.9 mask 255.255.255.255 192.168.1.1");
  EXPECT_EQ(ExcludeDeleteCommand("203.0.113.9"), "route delete 203.0.113.9 mask 255.255.255.255");
}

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
