#include "remembered_answers.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "connection_start.h"
#include "credential_store.h"
#include "globals.h"
#include "messages.h"

namespace corvix {

namespace {

// A ticked answer, sealed at once so that no plain copy waits for the connect.
struct TickedAnswer {
  bool held = false;
  RunId run = 0;
  std::vector<unsigned char> sealed;
  std::string username;
};

struct RecordAnswers {
  std::array<TickedAnswer, 2> ticked;
  std::array<bool, 2> fromStore{};  // the run below was answered from the store
  std::array<RunId, 2> fromStoreRun{};
  // Why a saved answer of that kind was deleted unused, until the next dialog of that kind says it.
  std::array<SavedSecretUse, 2> unusable{SavedSecretUse::NotSaved, SavedSecretUse::NotSaved};
};

// Taken by the monitor threads (prompts, connect, failure) and the main thread (Forget), so that a Forget
// can never be undone by a connect that was saving at the same moment.
std::mutex g_lock;
std::array<RecordAnswers, kMaxConnections> g_answers;

std::size_t SlotOf(SecretKind kind) { return kind == SecretKind::Passphrase ? 0 : 1; }

ConnectionRecord& RecordOf(int index) { return TheTable().records[index]; }

RunId CurrentRun(ConnectionRecord& record) {
  const std::lock_guard<std::mutex> lock(record.runLock);
  return record.run;
}

std::string IdentityOf(int index) { return ConfigIdentity(ReadConfigText(index)); }

// A saved secret of at most `limit` bytes into `secret` (and the user name beside a password). One that
// could not be used leaves its reason for the dialog that asks instead.
bool LoadInto(int index, SecretKind kind, std::size_t limit, win::SecretText& secret, win::SecretText* username) {
  std::string bytes(limit + 1, '\0');
  std::string name(limit + 1, '\0');
  const SavedSecretUse use =
      LoadSecret(RecordOf(index).config_file, kind, bytes.data(), bytes.size(), username ? name.data() : nullptr,
                 username ? name.size() : 0, IdentityOf(index));
  const bool saved = use == SavedSecretUse::Loaded;
  if (saved) {
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    secret.Take(std::move(bytes));
    if (username) username->Assign(name.c_str());
  }
  win::WipeString(bytes);
  if (use != SavedSecretUse::NotSaved && !saved) g_answers[index].unusable[SlotOf(kind)] = use;
  return saved;
}

void NoteSource(int index, SecretKind kind, bool fromStore) {
  RecordAnswers& answers = g_answers[index];
  answers.fromStore[SlotOf(kind)] = fromStore;
  answers.fromStoreRun[SlotOf(kind)] = fromStore ? CurrentRun(RecordOf(index)) : 0;
}

void SaveTickedAnswers(RunTicket ticket) {
  ConnectionRecord& record = RecordOf(ticket.index);
  if (record.state.load() != ConnectionState::Connected || !IsCurrentRun(record, ticket.run)) return;
  const std::lock_guard<std::mutex> lock(g_lock);
  for (const SecretKind kind : kSecretKinds) {
    TickedAnswer& answer = g_answers[ticket.index].ticked[SlotOf(kind)];
    if (answer.held && answer.run == ticket.run) {
      StoreSealedSecret(record.config_file, kind, answer.sealed, answer.username);
    }
    if (answer.run == ticket.run) answer = TickedAnswer{};
  }
}

void ForgetRefusedAnswer(RunTicket ticket, SecretKind kind) {
  ConnectionRecord& record = RecordOf(ticket.index);
  const std::lock_guard<std::mutex> lock(g_lock);
  RecordAnswers& answers = g_answers[ticket.index];
  const std::size_t slot = SlotOf(kind);
  // A refused typed answer is not worth saving either.
  if (answers.ticked[slot].run == ticket.run) answers.ticked[slot] = TickedAnswer{};
  if (!answers.fromStore[slot] || answers.fromStoreRun[slot] != ticket.run) return;
  answers.fromStore[slot] = false;
  DeleteSavedSecret(record.config_file, kind);
  answers.unusable[slot] = SavedSecretUse::Refused;
  // The user never typed this answer: the dialog still gets every attempt.
  record.failed_attempts.fetch_sub(1);
}

}  // namespace

bool MayOfferSave() { return !SavingPasswordsForbidden(); }

bool TakeSavedPassphrase(int index, win::SecretText& passphrase, std::size_t limit) {
  const std::lock_guard<std::mutex> lock(g_lock);
  const bool saved = LoadInto(index, SecretKind::Passphrase, limit, passphrase, nullptr);
  NoteSource(index, SecretKind::Passphrase, saved);
  return saved;
}

bool TakeSavedCredentials(int index, Credentials& credentials, std::size_t limit) {
  const std::lock_guard<std::mutex> lock(g_lock);
  const bool saved = LoadInto(index, SecretKind::AuthPassword, limit, credentials.password, &credentials.username);
  NoteSource(index, SecretKind::AuthPassword, saved);
  return saved;
}

std::string TakeUnusableSecretNote(int index, SecretKind kind) {
  const std::lock_guard<std::mutex> lock(g_lock);
  const SavedSecretUse use = std::exchange(g_answers[index].unusable[SlotOf(kind)], SavedSecretUse::NotSaved);
  const unsigned text = UnusableSecretText(use);
  return text != 0 ? LoadMessageText(text) : std::string();
}

void NoteTypedAnswer(int index, SecretKind kind, bool ticked, std::string_view secret, const std::string& username) {
  ConnectionRecord& record = RecordOf(index);
  const std::lock_guard<std::mutex> lock(g_lock);
  NoteSource(index, kind, false);
  TickedAnswer& answer = g_answers[index].ticked[SlotOf(kind)];
  answer = TickedAnswer{};
  if (!ticked || secret.empty() || !MayOfferSave()) return;
  std::vector<unsigned char> sealed = SealSecret(record.config_file, secret, IdentityOf(index));
  if (sealed.empty()) return;
  answer = TickedAnswer{true, CurrentRun(record), std::move(sealed), username};
}

void SettleRememberedAnswers(RunTicket ticket, RunAction action, const ConnectingLineVerdict& verdict) {
  if (action == RunAction::ConnectStep || action == RunAction::Reconnected) {
    SaveTickedAnswers(ticket);
  } else if (action == RunAction::CountFailure) {
    ForgetRefusedAnswer(ticket, RefusedSecret(verdict));
  }
}

void ForgetRememberedAnswers(int index) {
  const std::lock_guard<std::mutex> lock(g_lock);
  g_answers[index] = RecordAnswers{};
  DeleteSavedSecrets(RecordOf(index).config_file);
}

}  // namespace corvix
