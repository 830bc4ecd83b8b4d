#include "prompt_handoff.h"

#include "prompts.h"

namespace corvix {

bool OfferUnfinishedLine(int index, DaemonLineBuffer& buffer) {
  if (index < 0 || buffer.CarryOver().empty()) return false;
  AnswerPassphrasePrompt(buffer, index);
  AnswerUsernamePrompt(buffer, index);
  SkipPasswordPrompt(buffer);
  return buffer.CarryOver().empty();
}

}  // namespace corvix
