#include "credential_store.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>

#include "reg_key.h"
#include "settings_store.h"
#include "settings.h"

namespace corvix {

using win::RegKey;

namespace {

// Far more than any sealed answer of 4094 bytes needs; a bigger value is not ours.
constexpr DWORD kMaxSealedBytes = 16384;

// A key name of its own per configuration file: no folder, nothing that would name another key.
bool UsableName(const std::string& configFile) {
  return !configFile.empty() && configFile.find('\\') == std::string::npos;
}

std::string KeyOf(const std::string& configFile) { return std::string(kCredentialsKey) + "\\" + configFile; }

// The file name and the configuration's identity: a secret opens only for the configuration it was typed for.
std::string EntropyText(const std::string& configFile, std::string_view identity) {
  return identity.empty() ? configFile : configFile + '\n' + std::string(identity);
}

DATA_BLOB EntropyOf(const std::string& entropy) {
  return {static_cast<DWORD>(entropy.size()), reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
}

// Output of DPAPI: wiped (it may be a secret) and given back to the system.
class LocalBlob {
 public:
  LocalBlob() = default;
  LocalBlob(const LocalBlob&) = delete;
  LocalBlob& operator=(const LocalBlob&) = delete;
  ~LocalBlob() {
    if (!blob.pbData) return;
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
  }
  DATA_BLOB blob{0, nullptr};
};

std::vector<unsigned char> ReadSealed(HKEY key, const char* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY || size == 0 ||
      size > kMaxSealedBytes) {
    return {};
  }
  std::vector<unsigned char> sealed(size);
  if (RegQueryValueExA(key, name, nullptr, &type, sealed.data(), &size) != ERROR_SUCCESS || type != REG_BINARY) {
    return {};
  }
  sealed.resize(size);
  return sealed;
}

bool HasValue(HKEY key, const char* name) {
  return RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Whether the sealed value opens with this entropy for this user.
bool Opens(const std::string& entropyText, std::vector<unsigned char>& sealed, LocalBlob& out) {
  DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()};
  DATA_BLOB entropy = EntropyOf(entropyText);
  return CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob) != FALSE;
}

// The plain secret, when it opens for this user and configuration and fits `capacity` with its zero.
SavedSecretUse Unseal(const std::string& configFile, std::string_view identity, std::vector<unsigned char>& sealed,
                      char* secret, std::size_t capacity) {
  LocalBlob out;
  if (!Opens(EntropyText(configFile, identity), sealed, out)) {
    // Earlier versions sealed with the file name alone; such a value is not bound to the servers, so it is
    // not used, but the user is told why it went.
    LocalBlob earlier;
    const bool sealedEarlier = !identity.empty() && Opens(EntropyText(configFile, {}), sealed, earlier);
    return sealedEarlier ? SavedSecretUse::EarlierVersion : SavedSecretUse::NotOpened;
  }
  const std::size_t length = out.blob.cbData;
  // An answer holds no zero byte: the daemon would read less than was stored.
  if (length == 0 || std::memchr(out.blob.pbData, 0, length)) return SavedSecretUse::NotOpened;
  if (length >= capacity) return SavedSecretUse::TooLong;
  std::memcpy(secret, out.blob.pbData, length);
  secret[length] = '\0';
  return SavedSecretUse::Loaded;
}

// A configuration's key without values is removed with its last value.
void RemoveKeyWhenEmpty(const std::string& configFile) {
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, KeyOf(configFile).c_str(), KEY_QUERY_VALUE) != ERROR_SUCCESS) return;
  DWORD values = 0;
  DWORD subKeys = 0;
  if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    return;
  }
  key.reset();
  if (values == 0 && subKeys == 0) RegDeleteKeyA(HKEY_CURRENT_USER, KeyOf(configFile).c_str());
}

// Under the policy nothing saved may stay, whichever configuration it belongs to.
bool ForbiddenAndPurged() {
  if (!SavingPasswordsForbidden()) return false;
  RegDeleteTreeA(HKEY_CURRENT_USER, kCredentialsKey);
  RegDeleteKeyA(HKEY_CURRENT_USER, kCredentialsKey);
  return true;
}

}  // namespace

bool SavingPasswordsForbidden() {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ) != ERROR_SUCCESS) return false;
  // Administrators often deploy policies as numbers: a DWORD 1 forbids as the text "1" does.
  DWORD type = 0;
  DWORD number = 0;
  DWORD size = sizeof number;
  if (RegQueryValueExA(key.get(), kDisableSavePasswordsValue, nullptr, &type, reinterpret_cast<BYTE*>(&number),
                       &size) == ERROR_SUCCESS &&
      type == REG_DWORD) {
    return number == 1;
  }
  std::string text;
  if (ReadRegistryText(key.get(), kDisableSavePasswordsValue, text, 255) == 0) return false;
  return FlagIsOn(text);
}

std::vector<unsigned char> SealSecret(const std::string& configFile, std::string_view secret,
                                      std::string_view identity) {
  if (!UsableName(configFile) || secret.empty()) return {};
  DATA_BLOB in{static_cast<DWORD>(secret.size()), reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
  const std::string entropyText = EntropyText(configFile, identity);
  DATA_BLOB entropy = EntropyOf(entropyText);
  LocalBlob out;
  if (!CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) return {};
  return std::vector<unsigned char>(out.blob.pbData, out.blob.pbData + out.blob.cbData);
}

bool StoreSealedSecret(const std::string& configFile, SecretKind kind, const std::vector<unsigned char>& sealed,
                       const std::string& username) {
  if (!UsableName(configFile) || sealed.empty() || sealed.size() > kMaxSealedBytes || ForbiddenAndPurged()) {
    return false;
  }
  RegKey key;
  if (key.Create(HKEY_CURRENT_USER, KeyOf(configFile).c_str(), KEY_SET_VALUE) != ERROR_SUCCESS) return false;
  if (kind == SecretKind::AuthPassword && !WriteRegistryText(key.get(), kAuthUsernameValue, username)) return false;
  return RegSetValueExA(key.get(), SecretValueName(kind), 0, REG_BINARY, sealed.data(),
                        static_cast<DWORD>(sealed.size())) == ERROR_SUCCESS;
}

SavedSecretUse LoadSecret(const std::string& configFile, SecretKind kind, char* secret, std::size_t capacity,
                          char* username, std::size_t usernameCapacity, std::string_view identity) {
  if (!UsableName(configFile) || ForbiddenAndPurged()) return SavedSecretUse::NotSaved;
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, KeyOf(configFile).c_str(), KEY_QUERY_VALUE) != ERROR_SUCCESS) {
    return SavedSecretUse::NotSaved;
  }
  if (!HasValue(key.get(), SecretValueName(kind))) return SavedSecretUse::NotSaved;
  std::vector<unsigned char> sealed = ReadSealed(key.get(), SecretValueName(kind));
  SavedSecretUse use =
      sealed.empty() ? SavedSecretUse::NotOpened : Unseal(configFile, identity, sealed, secret, capacity);
  if (use == SavedSecretUse::Loaded && kind == SecretKind::AuthPassword) {
    std::string name;
    const bool named =
        usernameCapacity > 0 && ReadRegistryText(key.get(), kAuthUsernameValue, name, usernameCapacity - 1) != 0;
    if (named) {
      std::memcpy(username, name.c_str(), name.size() + 1);
    } else {
      use = SavedSecretUse::NotOpened;
    }
  }
  if (use == SavedSecretUse::Loaded) return use;
  // What cannot answer the prompt is of no use to anyone: the dialog asks, and the value goes.
  SecureZeroMemory(secret, capacity);
  key.reset();
  DeleteSavedSecret(configFile, kind);
  return use;
}

bool HasSavedSecret(const std::string& configFile) {
  if (!UsableName(configFile) || ForbiddenAndPurged()) return false;
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, KeyOf(configFile).c_str(), KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
  return HasValue(key.get(), kPassphraseValue) || HasValue(key.get(), kAuthPasswordValue);
}

void DeleteSavedSecret(const std::string& configFile, SecretKind kind) {
  if (!UsableName(configFile)) return;
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, KeyOf(configFile).c_str(), KEY_SET_VALUE) != ERROR_SUCCESS) return;
  RegDeleteValueA(key.get(), SecretValueName(kind));
  if (kind == SecretKind::AuthPassword) RegDeleteValueA(key.get(), kAuthUsernameValue);
  key.reset();
  RemoveKeyWhenEmpty(configFile);
}

void DeleteSavedSecrets(const std::string& configFile) {
  for (const SecretKind kind : kSecretKinds) DeleteSavedSecret(configFile, kind);
}

}  // namespace corvix
