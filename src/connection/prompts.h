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

// "Enter Auth Username:": asks for both, sends the user name and keeps the password for its prompt.
void AnswerUsernamePrompt(DaemonLineBuffer& text, int index);

// "Enter Auth Password:": the prompt is dropped and the password asked for with the user name is sent.
// True when the prompt was there and answered.
bool AnswerPasswordPrompt(DaemonLineBuffer& text, int index);
// Whether the text begins with "Enter Auth Password:".
bool IsPasswordPrompt(const DaemonLineBuffer& text);

}  // namespace corvix
