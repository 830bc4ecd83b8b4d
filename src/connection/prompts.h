#pragma once
// Answers the daemon's prompts for a private key's pass phrase and for a user name and password. Each
// answerer looks at the beginning of the daemon's unfinished output; when its prompt is there it asks
// the user, writes the answer to the daemon's standard input, and empties the text so that the prompt is
// neither logged nor shown. Every answer ends with CR LF, an empty one is a single line feed (the
// PEM prompt's empty answer keeps its CR LF).
#include "line_reader.h"

namespace corvix {

inline constexpr const char* kPemPassphrasePrompt = "Enter PEM pass phrase:";
inline constexpr const char* kPrivateKeyPasswordPrompt = "Enter Private Key Password:";
inline constexpr const char* kAuthUsernamePrompt = "Enter Auth Username:";
inline constexpr const char* kAuthPasswordPrompt = "Enter Auth Password:";

// "Enter PEM pass phrase:" and "Enter Private Key Password:".
void AnswerPassphrasePrompt(DaemonLineBuffer& text, int index);

// "Enter Auth Username:": asks for both and sends the user name, then the password at once.
void AnswerUsernamePrompt(DaemonLineBuffer& text, int index);

// "Enter Auth Password:" was answered together with the user name: the prompt is only dropped. True
// when it was there.
bool SkipPasswordPrompt(DaemonLineBuffer& text);

}  // namespace corvix
