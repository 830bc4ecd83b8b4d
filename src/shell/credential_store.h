#pragma once
// Saved answers to the daemon's prompts, per configuration file, under
// HKEY_CURRENT_USER\Software\CorVIX-GUI\Credentials\<configuration file>: each secret sealed with DPAPI for
// the current user (the file name as extra entropy), the user name beside the password in plain text.
// The machine's policy HKLM\Software\CorVIX-GUI "disable_save_passwords" = "1" forbids all of it, and
// whatever is found while it holds is deleted.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "saved_secrets.h"

namespace corvix {

inline constexpr const char* kCredentialsKey = "Software\\CorVIX-GUI\\Credentials";
inline constexpr const char* kDisableSavePasswordsValue = "disable_save_passwords";

bool SavingPasswordsForbidden();

// The secret sealed for this user and this configuration (its file name and `identity`, see ConfigIdentity);
// empty when it could not be sealed.
std::vector<unsigned char> SealSecret(const std::string& configFile, std::string_view secret,
                                      std::string_view identity = {});

// Stores a sealed secret; `username` goes beside the password only. False when nothing was stored.
bool StoreSealedSecret(const std::string& configFile, SecretKind kind, const std::vector<unsigned char>& sealed,
                       const std::string& username);

// The saved secret of that kind into `secret` (`capacity` bytes with its terminating zero), and for the
// password the user name into `username`: Loaded. NotSaved when none is saved or the policy forbids (what
// it finds is deleted). A value that cannot be used is deleted on the way, and the result says why: it
// does not open (another user's, damaged, or sealed for another `identity`, when the configuration now
// names other servers), an earlier version sealed it without an identity, or it is too long.
SavedSecretUse LoadSecret(const std::string& configFile, SecretKind kind, char* secret, std::size_t capacity,
                          char* username, std::size_t usernameCapacity, std::string_view identity = {});

// Whether a secret is saved for the configuration (deleted, and false, under the policy).
bool HasSavedSecret(const std::string& configFile);

void DeleteSavedSecret(const std::string& configFile, SecretKind kind);
void DeleteSavedSecrets(const std::string& configFile);

}  // namespace corvix
