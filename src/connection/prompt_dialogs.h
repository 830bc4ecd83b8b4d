#pragma once
// The modal dialogs that ask the user for a private key's pass phrase (150) and for a user name and
// password (180). They run in the connection's output monitor thread and close by themselves when the
// run is told to stop while they are open.
#include <windows.h>

#include <cstddef>

namespace corvix {

constexpr std::size_t kPassphraseUnits = 255;  // 254 characters and the terminating zero
constexpr std::size_t kCredentialField = 50;   // 48 characters and a zero fit the 49 bytes converted

struct PassphraseBuffers {
  wchar_t wide[kPassphraseUnits];
  char bytes[kPassphraseUnits + 1];  // the pass phrase in code page 850
};

// The user name at offset 0 and the password at offset 50, both in code page 850.
struct Credentials {
  char username[kCredentialField];
  char password[kCredentialField];
};

// The "Save password" box: offered only when the caller passes one; ticked is read at OK.
struct SaveChoice {
  bool ticked = false;
};

enum class PromptOutcome {
  Answered,   // OK, or the dialog was closed otherwise: the buffers hold the answer (maybe empty)
  Cancelled,  // the user pressed Cancel, or the dialog could not be shown
  Stopped,    // the run's exit event was signalled (the connection is being stopped)
};

// Shows dialog 150; on OK the pass phrase is in `passphrase.wide`. Without `save` the box is hidden.
PromptOutcome AskPassphrase(HANDLE exitEvent, PassphraseBuffers& passphrase, SaveChoice* save = nullptr);

// Shows dialog 180; on OK both fields of `credentials` are filled. Without `save` the box is hidden.
PromptOutcome AskCredentials(HANDLE exitEvent, Credentials& credentials, SaveChoice* save = nullptr);

}  // namespace corvix
