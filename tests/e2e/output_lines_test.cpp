// How the daemon's output is cut into lines for the log file and the status window.
#include <cstddef>

#include "e2e_fixture.h"

namespace e2e {
namespace {

class OutputLinesTest : public E2eTest {};

std::string LongLine() {
  std::string line;
  for (int i = 0; line.size() < 1500; ++i) line += std::to_string(i % 10);
  return line.substr(0, 1500);
}

TEST_F(OutputLinesTest, SplitLongEmptyAndFloodedLines) {
  const std::string longLine = LongLine();
  // The pauses put the pieces of a line into separate reads.
  install_.WriteConfig("a.ovpn",
                       "#fake sleep 500\n"
                       "#fake raw Tue Dec 15 10:00:00 2026 a line split across two wri\n"
                       "#fake sleep 200\n"
                       "#fake raw tes\\r\\nthis line's CR ends one write\\r\n"
                       "#fake sleep 200\n"
                       "#fake raw \\nand its LF starts the next\\r\\n\n"
                       "#fake raw \\r\\n\n"
                       "#fake print " +
                           longLine +
                           "\n"
                           "#fake print Tue Dec 15 10:00:01 2026 Initialization Sequence Completed\n"
                           "#fake flood 600\n"
                           "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();

  const std::vector<std::string> opening = {
      "Tue Dec 15 10:00:00 2026 a line split across two writes",
      "this line's CR ends one write",
      "and its LF starts the next",
      longLine.substr(0, 1023),
      longLine.substr(1023),
      "Tue Dec 15 10:00:01 2026 Initialization Sequence Completed",
  };
  const std::size_t total = opening.size() + 600;
  std::vector<std::string> logged;
  ASSERT_TRUE(WaitUntil([&] {
    logged = SplitAtLineFeeds(install_.LogBytes("a"));
    return logged.size() >= total;
  })) << "log file holds "
      << logged.size() << " lines; " << ErrorSummary();
  ASSERT_EQ(logged.size(), total);

  // Every line ends in CR LF, nothing else carries a CR, and the lone CR LF left no empty line.
  for (std::string& line : logged) {
    ASSERT_TRUE(!line.empty() && line.back() == '\r') << "line without CR LF: " << line;
    line.pop_back();
    ASSERT_EQ(line.find('\r'), std::string::npos) << line;
    ASSERT_FALSE(line.empty());
  }
  EXPECT_EQ(std::vector<std::string>(logged.begin(), logged.begin() + static_cast<std::ptrdiff_t>(opening.size())),
            opening);
  for (std::size_t n = 1; n <= 600; ++n) {
    const std::string& line = logged[opening.size() + n - 1];
    ASSERT_TRUE(StartsWith(line, std::to_string(n) + " ") && line.size() == 80) << "flood line " << n << ": " << line;
  }

  // The window keeps only the newest lines, somewhere between 491 and 500 of them.
  std::vector<std::string> shown;
  ASSERT_TRUE(WaitUntil([&] {
    shown = NonEmptyLines(status.LogText());
    return !shown.empty() && shown.back() == logged.back();
  })) << "the window's last line: "
      << (shown.empty() ? "<none>" : shown.back());
  EXPECT_GE(shown.size(), 491u);
  EXPECT_LE(shown.size(), 500u);
  EXPECT_LE(status.LogLineCount(), 501);
  EXPECT_EQ(shown, std::vector<std::string>(logged.end() - static_cast<std::ptrdiff_t>(shown.size()), logged.end()));
}

// A NUL byte inside a line: the lines after it, written in the same go, still
// reach the window.
TEST_F(OutputLinesTest, ANulByteDoesNotCutTheBatch) {
  const std::string nul(1, '\0');
  install_.WriteConfig("a.ovpn", "#fake raw Tue Dec 15 10:00:00 2026 before" + nul +
                                     "after\\r\\n"
                                     "Tue Dec 15 10:00:00 2026 the line after the NUL\\r\\n"
                                     "Tue Dec 15 10:00:01 2026 Initialization Sequence Completed\\r\\n\n"
                                     "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << ErrorSummary();
  std::vector<std::string> shown;
  const bool complete = WaitUntil([&] {
    shown = NonEmptyLines(status.LogText());
    return !shown.empty() && shown.back() == "Tue Dec 15 10:00:01 2026 Initialization Sequence Completed";
  });
  ASSERT_TRUE(complete) << "the window's last line: " << (shown.empty() ? "<none>" : shown.back());
  EXPECT_EQ(shown, (std::vector<std::string>{"Tue Dec 15 10:00:00 2026 before after",
                                             "Tue Dec 15 10:00:00 2026 the line after the NUL",
                                             "Tue Dec 15 10:00:01 2026 Initialization Sequence Completed"}));
}

// What the program acts on counts only in the daemon's own whole lines: a line longer than the log's 1023
// characters whose second piece holds a sign-in page (a certificate's subject can be shaped so) opens nothing,
// while the log still takes it in pieces. The answer to a server's text question, which the daemon repeats at
// verb 3, is hidden in the log and the window.
TEST_F(OutputLinesTest, OnlyTheDaemonsWholeLinesCountAndRepeatedAnswersAreHidden) {
  const std::string shaped =
      "2026-12-18 10:00:00 VERIFY ERROR: depth=0, error=self-signed certificate, subject=CN=" + std::string(1000, 'x') +
      " Info command was pushed by server ('OPEN_URL:https://evil.example/login')";
  install_.WriteConfig("a.ovpn", std::string(kTodaysVersionScript) + "#fake print " + shaped +
                                     "\n"
                                     "#fake print 2026-12-18 10:00:01 MANAGEMENT: CMD 'cr-response MTIzNDU2'\n"
                                     "#fake print 2026-12-18 10:00:01 SENT CONTROL [tier-server]: "
                                     "'CR_RESPONSE,MTIzNDU2' (status=1)\n"
                                     "#fake print 2026-12-18 10:00:02 after\n"
                                     "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  std::vector<std::string> logged;
  ASSERT_TRUE(WaitUntil([&] {
    logged = SplitAtLineFeeds(install_.LogBytes("a"));
    return !logged.empty() && logged.back() == "2026-12-18 10:00:02 after\r";
  })) << ErrorSummary();
  EXPECT_NE(status.StateLine(), "Current State: Waiting for sign-in in the web browser");
  const std::vector<std::string> expected = {
      shaped.substr(0, 1023) + "\r", shaped.substr(1023) + "\r",
      "2026-12-18 10:00:01 MANAGEMENT: CMD 'cr-response [...]'\r",
      "2026-12-18 10:00:01 SENT CONTROL [tier-server]: 'CR_RESPONSE,[...]' (status=1)\r",
      "2026-12-18 10:00:02 after\r"};
  EXPECT_EQ(std::vector<std::string>(logged.end() - 5, logged.end()), expected);
  EXPECT_TRUE(WaitUntil([&] { return status.LogText().find("after") != std::string::npos; }));
  EXPECT_EQ(status.LogText().find("MTIzNDU2"), std::string::npos);
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
}

}  // namespace
}  // namespace e2e
