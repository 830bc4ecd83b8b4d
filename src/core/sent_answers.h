#pragma once
// Lines in which the daemon repeats an answer the program sent it: the answer to a server's text question,
// which goes over the management channel and which the daemon names twice at verb 3,
// "MANAGEMENT: CMD 'cr-response <base64>'" and "SENT CONTROL [<name>]: 'CR_RESPONSE,<base64>' (status=1)".
// The answer is replaced before the line is logged or shown; the rest of the line stays. (The daemon hides
// the passwords it is given over the channel itself: "MANAGEMENT: CMD 'password [...]'".)
#include <string>

#include "line_texts.h"

namespace corvix {

// What stands for a hidden answer, as the daemon writes it for a password.
inline constexpr std::string_view kHiddenAnswer = "[...]";

// True when a line with these texts repeats an answer.
bool RepeatsSentAnswer(const LineTexts& found);
// Replaces each answer in `line`: the text after the command or message name, up to the quote that closes it
// or the line's end.
void HideSentAnswers(std::string& line);

}  // namespace corvix
