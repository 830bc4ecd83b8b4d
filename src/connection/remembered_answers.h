#pragma once
// The prompts' side of saved passwords: a saved answer replaces the dialog, a typed one whose "Save
// password" box was ticked is sealed at once and saved once its run is connected, and a saved answer the
// daemon refuses is deleted so that the dialog asks again.
#include <cstddef>
#include <string>
#include <string_view>

#include "output_rules.h"
#include "prompt_dialogs.h"
#include "run_events.h"
#include "run_threads.h"
#include "saved_secrets.h"

namespace corvix {

// Whether the dialogs may offer the box (the machine's policy).
bool MayOfferSave();

// The saved pass phrase of connection `index` as this run's answer, when it is at most `limit` bytes and
// was saved for the configuration as it now stands.
bool TakeSavedPassphrase(int index, win::SecretText& passphrase, std::size_t limit);
// The saved user name and password of connection `index` as this run's answer.
bool TakeSavedCredentials(int index, Credentials& credentials, std::size_t limit);

// Why the last saved answer of that kind could not be used and was deleted, as the dialog that asks next
// says it; empty when there is nothing to say. Said once: the reason goes with this call.
std::string TakeUnusableSecretNote(int index, SecretKind kind);

// A typed answer of connection `index`: with the box ticked it is kept, sealed, for its run's connect;
// otherwise an earlier ticked answer of that kind is dropped.
void NoteTypedAnswer(int index, SecretKind kind, bool ticked, std::string_view secret,
                     const std::string& username = "");

// What the output monitor carried out for a line of `ticket`'s run: a connect saves the run's ticked
// answers, a counted failure deletes the saved answer it refuses.
void SettleRememberedAnswers(RunTicket ticket, RunAction action, const ConnectingLineVerdict& verdict);

// "Forget saved password": the saved answers go, and so do ticked ones still waiting for a connect.
void ForgetRememberedAnswers(int index);

}  // namespace corvix
