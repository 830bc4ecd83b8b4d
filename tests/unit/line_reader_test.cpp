#include "line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace corvix {
namespace {

// A pipe that hands out its writes in order, each read fetching at most the room it is given, and
// reports `end` once they are used up.
class FakePipe {
 public:
  explicit FakePipe(std::vector<std::string> writes, ReadResult end = ReadResult::Closed)
      : writes_(writes.begin(), writes.end()), end_(end) {}

  ReadResult Read(char* into, std::size_t room, std::size_t& got) {
    got = 0;
    if (writes_.empty()) return end_;
    std::string& write = writes_.front();
    got = std::min(room, write.size());
    std::copy_n(write.data(), got, into);
    write.erase(0, got);
    if (write.empty()) writes_.pop_front();
    return ReadResult::Line;
  }

 private:
  std::deque<std::string> writes_;
  ReadResult end_;
};

struct ReadOutcome {
  std::vector<std::string> lines;
  std::vector<std::string> offered;  // carry-overs offered to the prompt answerers
  ReadResult end = ReadResult::Line;
};

// Reads every line the real reading loop returns until it reports the end of the pipe.
ReadOutcome ReadAll(FakePipe& pipe, const std::function<void(DaemonLineBuffer&)>& answer = {}) {
  DaemonLineBuffer buffer;
  ReadOutcome outcome;
  const ReadChunk read = [&pipe](char* into, std::size_t room, std::size_t& got) { return pipe.Read(into, room, got); };
  const auto offer = [&](DaemonLineBuffer& unfinished) {
    outcome.offered.push_back(unfinished.CarryOver());
    if (answer) answer(unfinished);
  };
  std::string line;
  while ((outcome.end = ReadNextLine(buffer, line, read, offer)) == ReadResult::Line) outcome.lines.push_back(line);
  return outcome;
}

std::vector<std::string> ReadLines(const std::vector<std::string>& pipeWrites) {
  FakePipe pipe(pipeWrites);
  return ReadAll(pipe).lines;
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

TEST(ReadNextLine, OffersUnfinishedTextBeforeEachRead) {
  FakePipe pipe({"done\nEnter PEM pass phrase:", "\n"});
  const ReadOutcome outcome = ReadAll(pipe);
  EXPECT_EQ(outcome.lines, (std::vector<std::string>{"done", "Enter PEM pass phrase:"}));
  EXPECT_EQ(outcome.offered, std::vector<std::string>{"Enter PEM pass phrase:"});
  EXPECT_EQ(outcome.end, ReadResult::Closed);
}

TEST(ReadNextLine, AnAnsweredPromptNeverBecomesALine) {
  FakePipe pipe({"Enter PEM pass phrase:", "\nnext\n"});
  const ReadOutcome outcome = ReadAll(pipe, [](DaemonLineBuffer& unfinished) {
    if (unfinished.CarryOver() == "Enter PEM pass phrase:") unfinished.ClearCarryOver();
  });
  EXPECT_EQ(outcome.lines, (std::vector<std::string>{"", "next"}));
  // What follows the answered prompt is offered too, before it is taken as a line.
  EXPECT_EQ(outcome.offered, (std::vector<std::string>{"Enter PEM pass phrase:", "next\n"}));
}

TEST(ReadNextLine, ReportsHowThePipeEnded) {
  struct EndCase {
    const char* name;
    ReadResult pipeEnd;
    ReadResult expected;
  };
  const EndCase cases[] = {{"closed by the writer", ReadResult::Closed, ReadResult::Closed},
                           {"read error", ReadResult::Failed, ReadResult::Failed}};
  for (const EndCase& c : cases) {
    FakePipe pipe({"last\npartial"}, c.pipeEnd);
    const ReadOutcome outcome = ReadAll(pipe);
    EXPECT_EQ(outcome.lines, std::vector<std::string>{"last"}) << c.name;
    EXPECT_EQ(outcome.end, c.expected) << c.name;
  }
}

TEST(ReadNextLine, AnEmptyReadIsAFailure) {
  DaemonLineBuffer buffer;
  std::string line;
  const ReadChunk empty = [](char*, std::size_t, std::size_t& got) {
    got = 0;
    return ReadResult::Line;
  };
  EXPECT_EQ(ReadNextLine(buffer, line, empty, [](DaemonLineBuffer&) {}), ReadResult::Failed);
}

TEST(ReadNextLine, NeverAsksForMoreThanTheRoomLeft) {
  std::vector<std::size_t> rooms;
  FakePipe pipe({"Enter PEM pass phrase:", std::string(1100, 'x') + "\n"});
  const ReadChunk read = [&](char* into, std::size_t room, std::size_t& got) {
    rooms.push_back(room);
    return pipe.Read(into, room, got);
  };
  DaemonLineBuffer buffer;
  std::string line;
  ASSERT_EQ(ReadNextLine(buffer, line, read, [](DaemonLineBuffer&) {}), ReadResult::Line);
  EXPECT_EQ(line.size(), 1023u);
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_EQ(rooms[0], 1023u);
  EXPECT_EQ(rooms[1], 1023u - 22u);
}

}  // namespace
}  // namespace corvix
