#include "prompts.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string_view>

#include "code_page_850.h"
#include "connection_stop.h"
#include "globals.h"
#include "messages.h"
#include "prompt_dialogs.h"
#include "remembered_answers.h"
#include "run_handles.h"
#include "secret_buffer.h"
#include "text.h"

namespace corvix {

using win::SecretBuffer;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEmptyAnswer = "\n";
constexpr std::size_t kAnswerBytes = kPassphraseUnits + 3;

// The password typed together with the user name, kept until the daemon asks for it. Written at once, it
// could reach the daemon in the same read as the user name, or arrive before its prompt, which then
// comes out as a line of its own in the window and the log. Each connection's monitor thread is the
// only one to hold and take its entry; the lock covers a run that ends while the next one starts.
struct PendingPasswords {
  char password[kMaxConnections][kCredentialField];
  bool held[kMaxConnections];
};
std::mutex g_pendingLock;
SecretBuffer<PendingPasswords> g_pending;

void HoldPassword(int index, const char* password) {
  const std::lock_guard<std::mutex> lock(g_pendingLock);
  std::memcpy(g_pending->password[index], password, kCredentialField);
  g_pending->held[index] = true;
}

// The held password (wiped from the store), or false when none was held.
bool TakePassword(int index, char (&password)[kCredentialField]) {
  const std::lock_guard<std::mutex> lock(g_pendingLock);
  const bool held = g_pending->held[index];
  std::memcpy(password, g_pending->password[index], kCredentialField);
  SecureZeroMemory(g_pending->password[index], kCredentialField);
  g_pending->held[index] = false;
  return held;
}

// The daemon's standard input and whether a failed write is worth a message: once the run is being
// stopped (Cancel, Disconnect) the daemon may already have gone, and that is no error.
class DaemonInput {
 public:
  DaemonInput(int index, PromptOutcome outcome)
      : record_(TheTable().records[index]), reportFailures_(outcome == PromptOutcome::Answered) {}

  void Write(std::string_view bytes, UINT failureMessage) const {
    if (!WriteRunInput(record_, bytes) && reportFailures_) ShowMessageById(failureMessage);
  }

  // A typed answer (code page 850) and its line end in one write: the daemon takes one read of its input
  // as the answer, so a line end written apart could become the next answer. Nothing typed is
  // `emptyAnswer` alone.
  void WriteAnswer(bool typed, const char* answer, UINT failureMessage, std::string_view emptyAnswer) const {
    if (!typed) {
      Write(emptyAnswer, 1521);
      return;
    }
    // Empty when the first character is missing from the code page: then only the line end goes.
    const std::size_t length = std::min(std::strlen(answer), kAnswerBytes - kLineEnd.size());
    SecretBuffer<std::array<char, kAnswerBytes>> line;
    std::memcpy(line->data(), answer, length);
    std::memcpy(line->data() + length, kLineEnd.data(), kLineEnd.size());
    Write(std::string_view(line->data(), length + kLineEnd.size()), length != 0 ? failureMessage : 1521);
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

bool StopRequested(int index) {
  const HANDLE exitEvent = ExitEventOf(index);
  return exitEvent && WaitForSingleObject(exitEvent, 0) == WAIT_OBJECT_0;
}

// The "Save password" box, when the machine allows saving.
struct SaveOffer {
  SaveOffer() : offered(MayOfferSave()) {}
  SaveChoice* Box() { return offered ? &choice : nullptr; }
  bool Ticked(PromptOutcome outcome) const { return offered && choice.ticked && outcome == PromptOutcome::Answered; }
  bool offered;
  SaveChoice choice;
};

// The pass phrase asked for, or the saved one: the same code page 850 bytes either way.
PromptOutcome ObtainPassphrase(int index, PassphraseBuffers& passphrase, bool& given) {
  if (!StopRequested(index) && TakeSavedPassphrase(index, passphrase.bytes, sizeof passphrase.bytes)) {
    given = true;
    return PromptOutcome::Answered;
  }
  SaveOffer save;
  const PromptOutcome outcome = AskPassphrase(ExitEventOf(index), passphrase, save.Box());
  StopIfCancelled(index, outcome);
  ToCodePage850(passphrase.wide, kPassphraseUnits, passphrase.bytes, sizeof passphrase.bytes);
  given = passphrase.wide[0] != 0;
  NoteTypedAnswer(index, SecretKind::Passphrase, save.Ticked(outcome), passphrase.bytes);
  return outcome;
}

void AnswerPassphrase(DaemonLineBuffer& text, int index, std::string_view emptyAnswer) {
  SecretBuffer<PassphraseBuffers> passphrase;
  bool given = false;
  const PromptOutcome outcome = ObtainPassphrase(index, *passphrase, given);
  DaemonInput(index, outcome).WriteAnswer(given, passphrase->bytes, 1520, emptyAnswer);
  text.ClearCarryOver();
}

PromptOutcome ObtainCredentials(int index, Credentials& credentials) {
  if (!StopRequested(index) && TakeSavedCredentials(index, credentials)) return PromptOutcome::Answered;
  SaveOffer save;
  const PromptOutcome outcome = AskCredentials(ExitEventOf(index), credentials, save.Box());
  StopIfCancelled(index, outcome);
  NoteTypedAnswer(index, SecretKind::AuthPassword, save.Ticked(outcome), credentials.password, credentials.username);
  return outcome;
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
  const PromptOutcome outcome = ObtainCredentials(index, *credentials);
  // The password waits for its own prompt: held first, so that it is there when the daemon asks.
  HoldPassword(index, credentials->password);
  DaemonInput(index, outcome).WriteAnswer(credentials->username[0] != 0, credentials->username, 1522, kEmptyAnswer);
  text.ClearCarryOver();
}

bool IsPasswordPrompt(const DaemonLineBuffer& text) { return StartsWith(text.CarryOver(), kAuthPasswordPrompt); }

bool AnswerPasswordPrompt(DaemonLineBuffer& text, int index) {
  if (!StartsWith(text.CarryOver(), kAuthPasswordPrompt)) return false;
  text.ClearCarryOver();
  SecretBuffer<Credentials> credentials;
  if (!TakePassword(index, credentials->password)) return false;
  // A run being stopped may have lost its daemon already: no message then.
  const PromptOutcome outcome = StopRequested(index) ? PromptOutcome::Stopped : PromptOutcome::Answered;
  DaemonInput(index, outcome).WriteAnswer(credentials->password[0] != 0, credentials->password, 1523, kEmptyAnswer);
  return true;
}

}  // namespace corvix
