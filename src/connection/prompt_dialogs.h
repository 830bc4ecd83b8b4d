#pragma once
// The modal dialogs that ask the user what the daemon asks: a private key's pass phrase (150), a user name
// and password with a static challenge when the configuration has one (180), and any other question (170).
// They run in the connection's output monitor thread and close by themselves when the run is told to stop
// while they are open. Answers come back as the bytes the daemon is sent, never longer than it reads.
#include <windows.h>

#include <cstddef>
#include <string>

#include "secret_text.h"

namespace corvix {

// How typed text becomes the daemon's bytes, and how many of them it takes.
struct AnswerRules {
  bool utf8 = true;  // today's daemons; the oldest read code page 850
  std::size_t limit = 126;
};

// The user name and password, and the static challenge's answer when one was asked.
struct Credentials {
  win::SecretText username;
  win::SecretText password;
  win::SecretText challengeAnswer;
};

// The static challenge shown in the user name dialog.
struct ChallengeField {
  std::string text;  // the daemon's bytes (UTF-8 for today's daemons)
  bool echo = false;
};

// A question of dialog 170.
struct Question {
  std::string text;          // the daemon's own words
  bool echo = false;         // the answer is shown as typed
  bool confirmOnly = false;  // OK or Cancel, no answer field
};

// The "Save password" box: offered only when the caller passes one; ticked is read at OK. A `note` (why a
// saved answer could not be used) is shown above the fields.
struct SaveChoice {
  bool ticked = false;
  std::string note;
};

enum class PromptOutcome {
  Answered,   // OK, or the dialog was closed otherwise: the answer is filled (maybe empty)
  Cancelled,  // the user pressed Cancel, or the dialog could not be shown
  Stopped,    // the run's exit event was signalled (the connection is being stopped)
};

// Shows dialog 150. Without `save` the box is hidden.
PromptOutcome AskPassphrase(HANDLE exitEvent, const AnswerRules& rules, win::SecretText& passphrase,
                            SaveChoice* save = nullptr);

// Shows dialog 180, with the challenge's rows when `challenge` is given. Without `save` the box is hidden.
PromptOutcome AskCredentials(HANDLE exitEvent, const AnswerRules& rules, Credentials& credentials,
                             const ChallengeField* challenge = nullptr, SaveChoice* save = nullptr);

// Shows dialog 170.
PromptOutcome AskQuestion(HANDLE exitEvent, const AnswerRules& rules, const Question& question,
                          win::SecretText& answer);

}  // namespace corvix
