#include "line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace corvix {
namespace {

// Drives the buffer the way the daemon reader does: each read fetches at most ReadRoom() bytes of
// what the pipe holds; lines are taken before reading, a full carry-over is taken after.
std::vector<std::string> ReadLines(const std::vector<std::string>& pipeWrites) {
  std::deque<std::string> pipe(pipeWrites.begin(), pipeWrites.end());
  DaemonLineBuffer buffer;
  std::vector<std::string> lines;
  for (;;) {
    if (auto line = buffer.TakeLine()) {
      lines.push_back(*line);
    } else if (auto full = buffer.TakeFullCarryOver()) {
      lines.push_back(*full);
    } else if (pipe.empty()) {
      break;
    } else {
      std::string& write = pipe.front();
      const std::size_t taken = std::min(buffer.ReadRoom(), write.size());
      buffer.Append(std::string_view(write).substr(0, taken));
      write.erase(0, taken);
      if (write.empty()) pipe.pop_front();
    }
  }
  return lines;
}

struct SplitCase {
  const char* name;
  std::vector<std::string> writes;
  std::vector<std::string> lines;
};

TEST(DaemonLineBuffer, SplitsOutputIntoLines) {
  const std::string longLine(1500, 'x');
  const std::string fullLine(1023, 'y');
  const SplitCase cases[] = {
      {"CR ends one read, LF starts the next",
       {"Thu Mar 05 14:07:01 2026 UDPv4 link remote\r", "\nnext\r\n"},
       {"Thu Mar 05 14:07:01 2026 UDPv4 link remote", "next"}},
      {"CR LF alone", {"\r\n"}, {""}},
      {"several lines in one read", {"one\r\ntwo\nthree\r\n"}, {"one", "two", "three"}},
      {"only one CR is removed", {"a\r\r\n"}, {"a\r"}},
      {"a CR inside stays", {"mid\rdle\n"}, {"mid\rdle"}},
      {"over-long line", {longLine + "\r\n"}, {std::string(1023, 'x'), std::string(477, 'x')}},
      {"1022 characters and LF fit one read", {std::string(1022, 'z') + "\n"}, {std::string(1022, 'z')}},
      {"full carry-over taken before its CR LF", {fullLine + "\r\n"}, {fullLine, ""}},
      {"unfinished text stays behind", {"done\nEnter PEM pass phrase:"}, {"done"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(ReadLines(c.writes), c.lines) << c.name;
  }
}

TEST(DaemonLineBuffer, KeepsUnfinishedTextAsCarryOver) {
  DaemonLineBuffer buffer;
  EXPECT_EQ(buffer.ReadRoom(), 1023u);
  buffer.Append("line\nEnter PEM pass phrase:");
  EXPECT_EQ(buffer.TakeLine(), "line");
  EXPECT_EQ(buffer.TakeLine(), std::nullopt);
  EXPECT_EQ(buffer.TakeFullCarryOver(), std::nullopt);
  EXPECT_EQ(buffer.CarryOver(), "Enter PEM pass phrase:");
  EXPECT_EQ(buffer.ReadRoom(), 1023u - 22u);
  buffer.ClearCarryOver();
  EXPECT_EQ(buffer.CarryOver(), "");
  EXPECT_EQ(buffer.ReadRoom(), 1023u);
}

}  // namespace
}  // namespace corvix
