#include "route_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvix {
namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
    fields.push_back(line.substr(start, bar - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// The real table of the machine is only read: each line has the fixed columns, or the table is empty.
TEST(ListRouteTable, OneFixedFormatLinePerRoute) {
  ASSERT_TRUE(LoadIpHelperLibrary());
  std::vector<std::string> lines = {"replaced"};
  ListRouteTable(lines);
  ASSERT_FALSE(lines.empty());
  if (lines == std::vector<std::string>{"no entries."}) return;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = Fields(line);
    ASSERT_EQ(fields.size(), 8u) << line;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fields[i].size(), 15u) << line;
    EXPECT_EQ(fields[3].size(), 8u) << line;
    EXPECT_EQ(fields[4].size(), 7u) << line;
  }
}

}  // namespace
}  // namespace corvix
