#pragma once
// Remembered answers to the daemon's prompts: which secrets there are, where each lives under a
// configuration's key, and which one an authentication failure refuses.
#include <cstdint>
#include <string>
#include <string_view>

#include "output_rules.h"

namespace corvix {

// The pass phrase answers both private key prompts; the password answers the user name prompt.
enum class SecretKind { Passphrase, AuthPassword };
inline constexpr SecretKind kSecretKinds[] = {SecretKind::Passphrase, SecretKind::AuthPassword};

// Registry value names under HKCU\Software\CorVIX-GUI\Credentials\<configuration file>.
inline constexpr const char* kPassphraseValue = "passphrase";
inline constexpr const char* kAuthPasswordValue = "auth_password";
inline constexpr const char* kAuthUsernameValue = "auth_username";  // plain text beside the password

const char* SecretValueName(SecretKind kind);

// What became of a saved secret: used, not there, or deleted because it could not be used, and why. The
// dialog that asks instead says why, once.
enum class SavedSecretUse {
  Loaded,
  NotSaved,
  EarlierVersion,  // sealed by a version that did not bind it to the configuration's servers
  NotOpened,       // sealed for other servers, by another user, or damaged
  TooLong,         // longer than the daemon reads
  Refused,         // the server or the key refused it
};

// The catalogue text that tells the user why a saved secret was not used; 0 when there is nothing to say.
unsigned UnusableSecretText(SavedSecretUse use);

// The secret a counted authentication failure says was wrong: the key's pass phrase for the TLS
// library's complaints about the key, the password for everything else.
SecretKind RefusedSecret(const ConnectingLineVerdict& verdict);

// What a saved secret is bound to besides the file name: a digest of the configuration's servers (`remote`
// lines) and certificate authority (`ca` line or inline block). A file replaced by one for another server
// no longer opens the secret saved for the old one.
std::string ConfigIdentity(std::string_view configText);

// Tray menu: "Forget saved password" of connection i is command 800 + i.
inline constexpr unsigned kForgetPasswordBase = 800;
inline constexpr std::uint16_t kLabelForgetPassword = 1027;

}  // namespace corvix
