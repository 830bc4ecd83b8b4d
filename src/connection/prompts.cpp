#include "prompts.h"

#include <windows.h>

#include <cstring>
#include <string_view>

#include "code_page_850.h"
#include "connection_stop.h"
#include "globals.h"
#include "messages.h"
#include "prompt_dialogs.h"
#include "run_handles.h"
#include "secret_buffer.h"
#include "text.h"

namespace corvix {

using win::SecretBuffer;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEmptyAnswer = "\n";

// The daemon's standard input and whether a failed write is worth a message: once the run is being
// stopped (Cancel, Disconnect) the daemon may already have gone, and that is no error.
class DaemonInput {
 public:
  DaemonInput(int index, PromptOutcome outcome)
      : record_(TheTable().records[index]), reportFailures_(outcome == PromptOutcome::Answered) {}

  void Write(std::string_view bytes, UINT failureMessage) const {
    if (!WriteRunInput(record_, bytes) && reportFailures_) ShowMessageById(failureMessage);
  }

  // A typed answer (code page 850) and a line end; nothing typed is `emptyAnswer` alone.
  void WriteAnswer(bool typed, const char* answer, UINT failureMessage, std::string_view emptyAnswer) const {
    if (!typed) {
      Write(emptyAnswer, 1521);
      return;
    }
    // Empty when the first character is missing from the code page: then only the line end goes.
    if (const std::size_t length = std::strlen(answer); length != 0) {
      Write(std::string_view(answer, length), failureMessage);
    }
    Write(kLineEnd, 1521);
  }

 private:
  ConnectionRecord& record_;
  bool reportFailures_;
};

HANDLE ExitEventOf(int index) { return static_cast<HANDLE>(TheTable().records[index].exit_event.load()); }

// Cancel stops the connection; the (empty) answer is still written so that the daemon stops waiting.
void StopIfCancelled(int index, PromptOutcome outcome) {
  if (outcome == PromptOutcome::Cancelled) StopConnection(index);
}

void AnswerPassphrase(DaemonLineBuffer& text, int index, std::string_view emptyAnswer) {
  SecretBuffer<PassphraseBuffers> passphrase;
  const PromptOutcome outcome = AskPassphrase(ExitEventOf(index), *passphrase);
  StopIfCancelled(index, outcome);
  ToCodePage850(passphrase->wide, kPassphraseUnits, passphrase->bytes, sizeof passphrase->bytes);
  DaemonInput(index, outcome).WriteAnswer(passphrase->wide[0] != 0, passphrase->bytes, 1520, emptyAnswer);
  text.ClearCarryOver();
}

}  // namespace

void AnswerPassphrasePrompt(DaemonLineBuffer& text, int index) {
  if (StartsWith(text.CarryOver(), kPemPassphrasePrompt)) AnswerPassphrase(text, index, kLineEnd);
  // An answered PEM prompt has emptied the text by now.
  if (StartsWith(text.CarryOver(), kPrivateKeyPasswordPrompt)) AnswerPassphrase(text, index, kEmptyAnswer);
}

void AnswerUsernamePrompt(DaemonLineBuffer& text, int index) {
  if (!StartsWith(text.CarryOver(), kAuthUsernamePrompt)) return;
  SecretBuffer<Credentials> credentials;
  const PromptOutcome outcome = AskCredentials(ExitEventOf(index), *credentials);
  StopIfCancelled(index, outcome);
  const DaemonInput input(index, outcome);
  // The password goes at once, without waiting for its prompt, which SkipPasswordPrompt then drops.
  input.WriteAnswer(credentials->username[0] != 0, credentials->username, 1522, kEmptyAnswer);
  input.WriteAnswer(credentials->password[0] != 0, credentials->password, 1523, kEmptyAnswer);
  text.ClearCarryOver();
}

bool SkipPasswordPrompt(DaemonLineBuffer& text) {
  if (!StartsWith(text.CarryOver(), kAuthPasswordPrompt)) return false;
  text.ClearCarryOver();
  return true;
}

}  // namespace corvix
