/*
 * Checks that HideSentAnswers, editing a log line in place, puts [...] where a challenge answer
 * stood and keeps the text around it. RepeatsSentAnswer, fed by FindLineTexts, is checked beside
 * it as the test for whether a line holds such an answer.
 */
#include "sent_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace corvix {
namespace {

TEST(HideSentAnswers, ReplacesOnlyTheAnswer) {
  const struct {
    std::string line;
    std::string shown;
  } cases[] = {
      {"2026-12-18 10:00:00 MANAGEMENT: CMD 'cr-response MTIzNDU2'",
       "2026-12-18 10:00:00 MANAGEMENT: CMD 'cr-response [...]'"},
      {"2026-12-18 10:00:00 SENT CONTROL [tier-server]: 'CR_RESPONSE,MTIzNDU2' (status=1)",
       "2026-12-18 10:00:00 SENT CONTROL [tier-server]: 'CR_RESPONSE,[...]' (status=1)"},
      // Without its closing quote the answer runs to the line's end; an empty answer leaves the line.
      {"MANAGEMENT: CMD 'cr-response MTIz", "MANAGEMENT: CMD 'cr-response [...]"},
      {"MANAGEMENT: CMD 'cr-response '", "MANAGEMENT: CMD 'cr-response '"},
      // Every answer the line holds.
      {"CR_RESPONSE,YQ== CR_RESPONSE,Yg==' cr-response Yw==", "CR_RESPONSE,[...]' cr-response [...]"},
      {"2026-12-18 10:00:00 MANAGEMENT: CMD 'password [...]'", "2026-12-18 10:00:00 MANAGEMENT: CMD 'password [...]'"},
  };
  for (const auto& c : cases) {
    // A copy, because the table is const and the call below rewrites its argument.
    std::string line = c.line;
    // Must run before the line is rewritten. A row whose text is to change has to be recognised
    // here; for a row that stays as it is, either result passes.
    EXPECT_TRUE(RepeatsSentAnswer(FindLineTexts(line)) || line == c.shown) << line;
    HideSentAnswers(line);
    EXPECT_EQ(line, c.shown);
  }
  // An ordinary management command must not be taken for an answer, which the loop above can't
  // show.
  EXPECT_FALSE(RepeatsSentAnswer(FindLineTexts("2026-12-18 10:00:00 MANAGEMENT: CMD 'state on'")));
}

}  // namespace
}  // namespace corvix
