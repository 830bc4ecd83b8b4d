#include "prompt_handoff.h"

#include "globals.h"
#include "prompts.h"
#include "run_handles.h"

namespace corvix {

bool OfferUnfinishedLine(int index, DaemonLineBuffer& buffer) {
  if (index < 0 || buffer.CarryOver().empty()) return false;
  AnswerPassphrasePrompt(buffer, index);
  AnswerUsernamePrompt(buffer, index);
  // Nothing answers this prompt when no user name prompt came before it: the daemon waits there.
  if (IsPasswordPrompt(buffer) && !AnswerPasswordPrompt(buffer, index)) MarkUnansweredPrompt(TheTable().records[index]);
  return buffer.CarryOver().empty();
}

}  // namespace corvix
