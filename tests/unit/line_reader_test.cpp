#include "line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "daemon_prompts.h"

namespace corvix {
namespace {

using namespace std::string_literals;

// A pipe that hands out what each read brings, in order (a read takes at most the room it is given and
// leaves the rest for the next), records the room each read was given, and reports `end` once used up.
class FakePipe {
 public:
  explicit FakePipe(std::vector<std::string> reads, ReadResult end = ReadResult::Closed)
      : reads_(reads.begin(), reads.end()), end_(end) {}

  ReadResult Read(char* into, std::size_t room, std::size_t& got) {
    rooms.push_back(room);
    got = 0;
    if (reads_.empty()) return end_;
    std::string& next = reads_.front();
    got = std::min(room, next.size());
    std::copy_n(next.data(), got, into);
    next.erase(0, got);
    if (next.empty()) reads_.pop_front();
    return ReadResult::Line;
  }

  std::vector<std::size_t> rooms;

 private:
  std::deque<std::string> reads_;
  ReadResult end_;
};

struct ReadOutcome {
  std::vector<std::string> lines;
  std::vector<std::string> offered;   // unfinished text offered to the prompt answerers
  std::vector<std::string> answered;  // the questions the recogniser found in it
  ReadResult end = ReadResult::Line;
};

// Reads every line the reading loop returns until the pipe ends. The daemon's own prompt recogniser answers
// what it knows, as the program's answerers do: the question is taken and the text emptied.
ReadOutcome ReadAll(FakePipe& pipe) {
  DaemonLineBuffer buffer;
  ReadOutcome outcome;
  const ReadChunk read = [&pipe](char* into, std::size_t room, std::size_t& got) { return pipe.Read(into, room, got); };
  const OfferUnfinished offer = [&outcome](DaemonLineBuffer& unfinished) {
    outcome.offered.emplace_back(unfinished.CarryOver());
    if (const std::optional<DaemonPrompt> prompt = RecognisePrompt(unfinished.CarryOver(), false)) {
      outcome.answered.push_back(prompt->question);
      unfinished.ClearCarryOver();
    }
  };
  std::string line;
  while ((outcome.end = ReadNextLine(buffer, line, read, offer)) == ReadResult::Line) outcome.lines.push_back(line);
  return outcome;
}

struct ReadCase {
  const char* name;
  std::vector<std::string> reads;
  std::vector<std::string> lines;
  std::vector<std::string> answered;
};

TEST(ReadNextLine, SplitsReadsIntoLinesAndAnswersPrompts) {
  const std::string line1023(1023, 'y');
  const std::string line5000 = std::string(1023, 'a') + std::string(1023, 'b') + std::string(1023, 'c') +
                               std::string(1023, 'd') + std::string(908, 'e');
  const ReadCase cases[] = {
      {"several lines in one read", {"one\r\ntwo\nthree\r\n"}, {"one", "two", "three"}, {}},
      {"lines split across reads",
       {"Thu Mar 05 14:07:01 2026 UDPv4 li", "nk remote\nsecond li", "ne\nthird\n"},
       {"Thu Mar 05 14:07:01 2026 UDPv4 link remote", "second line", "third"},
       {}},
      {"CR LF split between reads", {"first\r", "\nnext\r\n"}, {"first", "next"}, {}},
      {"CR alone in the read between", {"first", "\r", "\n"}, {"first"}, {}},
      {"CR LF alone", {"\r\n"}, {""}, {}},
      {"only one CR is removed", {"a\r\r\n"}, {"a\r"}, {}},
      {"a CR inside stays", {"mid\rdle\n"}, {"mid\rdle"}, {}},
      {"NUL bytes stay in their line", {"a\0b\r\n\0\n"s}, {"a\0b"s, "\0"s}, {}},
      // Lines longer than the log takes are read whole: what is looked for in them is never found in a piece.
      {"a 1023-character line", {line1023 + "\r\nafter\n"}, {line1023, "after"}, {}},
      {"a 1023-character line over three reads",
       {line1023.substr(0, 500), line1023.substr(500, 500), line1023.substr(1000) + "\n"},
       {line1023},
       {}},
      {"a 1022-character line", {std::string(1022, 'z') + "\n"}, {std::string(1022, 'z')}, {}},
      {"a 5000-character line",
       {line5000.substr(0, 3000), line5000.substr(3000) + "\r\nnext\r\n"},
       {line5000, "next"},
       {}},
      {"the longest whole line", {std::string(kMaxWholeLine, 'w') + "\n"}, {std::string(kMaxWholeLine, 'w')}, {}},
      {"a prompt that arrives in three pieces",
       {"Enter Au", "th Usern", "ame:", "\r\nnext\r\n"},
       {"", "next"},
       {"Enter Auth Username:"}},
      {"a prompt after lines in the same read",
       {"one\r\ntwo\r\nEnter PEM pass phrase:", "\r\n"},
       {"one", "two", ""},
       {"Enter PEM pass phrase:"}},
      {"a prompt followed at once by output",
       {"Enter Auth Password:", "\r\nTLS: Initial packet from [AF_INET]203.0.113.7:1194\r\nmore\n"},
       {"", "TLS: Initial packet from [AF_INET]203.0.113.7:1194", "more"},
       {"Enter Auth Password:"}},
      {"two prompts one after the other",
       {"Enter Auth Username:", "Enter Auth Password:", "\nnext\n"},
       {"", "next"},
       {"Enter Auth Username:", "Enter Auth Password:"}},
      // Text with a line end is output, never a question.
      {"prompt text that ends a line is a line", {"Enter PEM pass phrase:\r\n"}, {"Enter PEM pass phrase:"}, {}},
      {"unfinished text at the end is no line", {"done\npartial"}, {"done"}, {}},
  };
  for (const ReadCase& c : cases) {
    FakePipe pipe(c.reads);
    const ReadOutcome outcome = ReadAll(pipe);
    EXPECT_EQ(outcome.lines, c.lines) << c.name;
    EXPECT_EQ(outcome.answered, c.answered) << c.name;
    EXPECT_EQ(outcome.end, ReadResult::Closed) << c.name;
    // Every read may bring a whole block, and no more.
    EXPECT_TRUE(std::all_of(pipe.rooms.begin(), pipe.rooms.end(), [](std::size_t room) {
      return room == kDaemonReadBlock;
    })) << c.name;
  }
}

TEST(ReadNextLine, ReadsOnlyOnceTheBlockIsUsedUp) {
  // 2000 lines of 80 characters: more than one block, each read as large as the pipe allows.
  std::string flood;
  for (int n = 0; n < 2000; ++n) flood += std::string(78, static_cast<char>('a' + n % 26)) + "\r\n";
  FakePipe pipe({flood});
  const ReadOutcome outcome = ReadAll(pipe);
  ASSERT_EQ(outcome.lines.size(), 2000u);
  EXPECT_EQ(outcome.lines[1999], std::string(78, static_cast<char>('a' + 1999 % 26)));
  // Three reads bring the flood, a fourth finds the pipe closed.
  EXPECT_EQ(pipe.rooms.size(), 4u);
  // The reads end inside lines: the pieces left over are offered, and are no question.
  EXPECT_EQ(outcome.offered.size(), 2u);
  EXPECT_TRUE(outcome.answered.empty());
}

TEST(ReadNextLine, OffersOnlyTextLeftWithoutALineEnd) {
  FakePipe pipe({"done\nEnter PEM pass", " phrase:"});
  const ReadOutcome outcome = ReadAll(pipe);
  EXPECT_EQ(outcome.lines, std::vector<std::string>{"done"});
  EXPECT_EQ(outcome.offered, (std::vector<std::string>{"Enter PEM pass", "Enter PEM pass phrase:"}));
  EXPECT_EQ(outcome.answered, std::vector<std::string>{"Enter PEM pass phrase:"});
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
    DaemonLineBuffer buffer;
    std::string line;
    const ReadChunk read = [&pipe](char* into, std::size_t room, std::size_t& got) {
      return pipe.Read(into, room, got);
    };
    ASSERT_EQ(ReadNextLine(buffer, line, read, {}), ReadResult::Line) << c.name;
    EXPECT_EQ(line, "last") << c.name;
    EXPECT_EQ(ReadNextLine(buffer, line, read, {}), c.expected) << c.name;
    EXPECT_EQ(buffer.CarryOver(), "partial") << c.name;
  }
}

TEST(ReadNextLine, AnEmptyOrOversizedReadIsAFailure) {
  for (const std::size_t reported : {std::size_t{0}, kDaemonReadBlock + 1}) {
    DaemonLineBuffer buffer;
    std::string line;
    const ReadChunk read = [reported](char*, std::size_t, std::size_t& got) {
      got = reported;
      return ReadResult::Line;
    };
    EXPECT_EQ(ReadNextLine(buffer, line, read, {}), ReadResult::Failed) << reported;
  }
}

// Text longer than any line of the daemon comes out in pieces, each marked as no whole line, up to and with the
// piece its line end closes; unfinished text inside it is no question either.
TEST(ReadNextLine, TextLongerThanAnyDaemonLineComesInMarkedPieces) {
  const std::string longText = std::string(kMaxWholeLine, 'x') + "Enter Auth Password:";
  FakePipe pipe({longText, "')\r\nInitialization Sequence Completed\r\n"});
  DaemonLineBuffer buffer;
  std::vector<std::pair<std::string, bool>> lines;
  std::vector<std::string> offered;
  const ReadChunk read = [&pipe](char* into, std::size_t room, std::size_t& got) { return pipe.Read(into, room, got); };
  const OfferUnfinished offer = [&offered](DaemonLineBuffer& unfinished) {
    offered.emplace_back(unfinished.CarryOver());
  };
  std::string line;
  while (ReadNextLine(buffer, line, read, offer) == ReadResult::Line) lines.emplace_back(line, buffer.LastLineWhole());
  const std::vector<std::pair<std::string, bool>> expected = {{std::string(kMaxWholeLine, 'x'), false},
                                                              {"Enter Auth Password:')", false},
                                                              {"Initialization Sequence Completed", true}};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(offered.empty());
}

// The log and the window take a long line in pieces of 1023 characters.
TEST(ForEachShownPiece, CutsLongLinesForTheLog) {
  const std::string line5000 = std::string(1023, 'a') + std::string(1023, 'b') + std::string(1023, 'c') +
                               std::string(1023, 'd') + std::string(908, 'e');
  const struct {
    std::string line;
    std::vector<std::string> pieces;
  } cases[] = {
      {"short", {"short"}},
      {std::string(1023, 'y'), {std::string(1023, 'y')}},
      {std::string(1024, 'y'), {std::string(1023, 'y'), "y"}},
      {line5000,
       {line5000.substr(0, 1023), line5000.substr(1023, 1023), line5000.substr(2046, 1023), line5000.substr(3069, 1023),
        line5000.substr(4092)}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> pieces;
    ForEachShownPiece(c.line, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
    EXPECT_EQ(pieces, c.pieces) << c.line.size();
  }
}

TEST(DaemonLineBuffer, KeepsUnfinishedTextAsCarryOver) {
  DaemonLineBuffer buffer;
  std::string line = "old";
  EXPECT_FALSE(buffer.TakeLine(line));
  buffer.Append("line\nEnter PEM pass phrase:");
  ASSERT_TRUE(buffer.TakeLine(line));
  EXPECT_EQ(line, "line");
  EXPECT_FALSE(buffer.TakeLine(line));
  EXPECT_EQ(buffer.CarryOver(), "Enter PEM pass phrase:");
  // The unfinished text moves to the front; a whole block of room follows it.
  char* space = buffer.ReadSpace();
  EXPECT_EQ(std::string_view(space - 22, 22), "Enter PEM pass phrase:");
  buffer.ClearCarryOver();
  EXPECT_EQ(buffer.CarryOver(), "");
  EXPECT_FALSE(buffer.TakeLine(line));
}

}  // namespace
}  // namespace corvix
