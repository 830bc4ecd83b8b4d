#include "route_table.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdint>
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

// " 10.  8.  0.  1" back to the value the system stores: the first octet in the lowest byte.
std::uint32_t ParseAddress(const std::string& text) {
  std::uint32_t address = 0;
  std::size_t start = 0;
  for (int octet = 0; octet < 4; ++octet) {
    const std::size_t dot = text.find('.', start);
    address |= static_cast<std::uint32_t>(std::stoul(text.substr(start, dot - start))) << (8 * octet);
    start = dot + 1;
  }
  return address;
}

// The table as the system gives it, read here on its own; read only.
std::vector<MIB_IPFORWARDROW> SystemRows() {
  ULONG size = 0;
  if (GetIpForwardTable(nullptr, &size, TRUE) != ERROR_INSUFFICIENT_BUFFER) return {};
  std::vector<BYTE> buffer(size);
  auto* table = reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.data());
  if (GetIpForwardTable(table, &size, TRUE) != NO_ERROR) return {};
  return std::vector<MIB_IPFORWARDROW>(table->table, table->table + table->dwNumEntries);
}

// The machine's real table is only read: the listing shows every row the system reports, in order, each
// address and interface as the system stores it.
TEST(ListRouteTable, ShowsEveryRowOfTheSystemsTable) {
  ASSERT_TRUE(LoadIpHelperLibrary());
  std::vector<std::string> lines = {"replaced"};
  ListRouteTable(lines);
  const std::vector<MIB_IPFORWARDROW> rows = SystemRows();
  if (rows.empty()) {
    EXPECT_EQ(lines, std::vector<std::string>{"no entries."});
    GTEST_SKIP() << "this machine's route table is empty: only the empty listing was checked";
  }
  ASSERT_EQ(lines.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> fields = Fields(lines[i]);
    ASSERT_EQ(fields.size(), 8u) << lines[i];
    for (int f = 0; f < 3; ++f) EXPECT_EQ(fields[f].size(), 15u) << lines[i];
    EXPECT_EQ(ParseAddress(fields[0]), rows[i].dwForwardDest) << lines[i];
    EXPECT_EQ(ParseAddress(fields[1]), rows[i].dwForwardMask) << lines[i];
    EXPECT_EQ(ParseAddress(fields[2]), rows[i].dwForwardNextHop) << lines[i];
    ASSERT_EQ(fields[3].size(), 8u) << lines[i];
    EXPECT_EQ(std::stoul(fields[3], nullptr, 16), rows[i].dwForwardIfIndex) << lines[i];
    EXPECT_EQ(fields[4].size(), 7u) << lines[i];
  }
  // The next check reads into the buffer the first one sized, and must list the same rows.
  std::vector<std::string> again = {"replaced"};
  ListRouteTable(again);
  EXPECT_EQ(again, lines);
}

}  // namespace
}  // namespace corvix
