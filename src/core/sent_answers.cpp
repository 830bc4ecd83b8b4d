/*
 * Finds answers by the names that precede them and overwrites each in place, leaving the closing
 * quote.
 */
#include "sent_answers.h"

namespace corvix {

namespace {

void HideAfter(std::string& line, std::string_view name) {
  for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at)) {
    at += name.size();
    std::size_t end = line.find('\'', at);
    if (end == std::string::npos) end = line.size();
    // An empty answer needs no hiding; the position is already past the name, so the search still
    // moves on.
    if (end == at) continue;
    line.replace(at, end - at, kHiddenAnswer);
    at += kHiddenAnswer.size();
  }
}

}  // namespace

bool RepeatsSentAnswer(const LineTexts& found) {
  return found.Has(LineText::TextAnswerCommand) || found.Has(LineText::TextAnswerMessage);
}

void HideSentAnswers(std::string& line) {
  HideAfter(line, TextOf(LineText::TextAnswerCommand));
  HideAfter(line, TextOf(LineText::TextAnswerMessage));
}

}  // namespace corvix
