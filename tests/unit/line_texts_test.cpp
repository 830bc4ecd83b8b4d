/*
 * Runs FindLineTexts over the whole LineText enum and over lines with a known result. AllTexts
 * lists the enum values, and Found turns the returned set into a vector that can be compared. The
 * wanted texts come from TextOf, so the first test covers a new enum value without further
 * changes.
 */
#include "line_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvix {
namespace {

std::vector<LineText> AllTexts() {
  std::vector<LineText> texts;
  // Needs the values to run from 0 without gaps, with Count last.
  for (unsigned i = 0; i < static_cast<unsigned>(LineText::Count); ++i) texts.push_back(static_cast<LineText>(i));
  return texts;
}

// The result follows the enum order, not the place in the line: below, "bad decrypt" stands first
// in its line, yet NeedPemPassPhrase is expected first.
std::vector<LineText> Found(std::string_view line) {
  std::vector<LineText> found;
  const LineTexts texts = FindLineTexts(line);
  for (const LineText text : AllTexts()) {
    if (texts.Has(text)) found.push_back(text);
  }
  return found;
}

TEST(FindLineTexts, FindsEachTextWhereverItStands) {
  for (const LineText text : AllTexts()) {
    const std::string wanted(TextOf(text));
    const std::string places[] = {wanted, "Tue Dec 15 10:00:01 2026 " + wanted, wanted + " and more",
                                  "x" + wanted + "x"};
    for (const std::string& line : places) {
      // Exactly one hit also means that no text may contain another.
      EXPECT_EQ(Found(line), std::vector<LineText>{text}) << line;
    }
    // Cut short by the line's end, or one character different, it is not there.
    EXPECT_TRUE(Found(wanted.substr(0, wanted.size() - 1)).empty()) << wanted;
    std::string changed = wanted;
    // Flipping bit 0x20 swaps the case of a letter, so the search has to tell upper from lower
    // case.
    changed[changed.size() / 2] ^= 0x20;
    EXPECT_TRUE(Found("a " + changed).empty()) << changed;
  }
}

TEST(FindLineTexts, TellsEveryTextOfALineAndNothingElse) {
  struct Case {
    std::string line;
    std::vector<LineText> found;
  };
  const Case cases[] = {
      {"", {}},
      {"R", {}},
      {"1234 abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyzAB", {}},
      {"Thu Mar 05 14:07:12 2026 initialization sequence completed", {}},
      {"EVP_DecryptFinal:bad decrypt and TLS Error: Need PEM pass phrase for private key",
       {LineText::NeedPemPassPhrase, LineText::BadDecrypt}},
      {"AUTH: Received control message: AUTH_FAILED,CRV1:R,E:c3RhdGU=:dXNlcg==:Enter your code",
       {LineText::AuthFailedControl, LineText::DynamicChallenge}},
      {"SIGUSR1[soft,auth-failure] received, process restarting",
       {LineText::ProcessRestarting, LineText::AuthFailureRestart}},
      {"route ADD route ADD 10.8.0.1", {LineText::RouteAdd}},
      {std::string("NUL\0route ADD 10.8.0.1", 22), {LineText::RouteAdd}},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.line), c.found) << c.line;
}

}  // namespace
}  // namespace corvix
