// Saved answers to the prompts: sealed for this user and configuration, nothing plain in the registry,
// a value that does not open is deleted, the machine's policy forbids and deletes, and the tray menu
// offers "Forget saved password" exactly while something is saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "credential_store.h"
#include "settings_store.h"
#include "saved_password_menu.h"
#include "tray_menus.h"
#include "win_test_support.h"

namespace corvix {
namespace {

// Both names become registry keys in the current user's real hive, and the tests delete these keys
// with everything in them, so neither may be the name of a configuration in use.
constexpr const char* kOffice = "win-test-office.ovpn";
constexpr const char* kOther = "win-test-other.conf";

std::string KeyOf(const std::string& configFile) { return std::string(kCredentialsKey) + "\\" + configFile; }

// Every value under the configuration's key, raw.
std::vector<std::vector<unsigned char>> RawValues(const std::string& configFile) {
  std::vector<std::vector<unsigned char>> values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyOf(configFile).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  // The loop ends at the first index that fails, normally the one past the last value. A value
  // above 16384 bytes would end it too, which the caller's check on the number of values would
  // show.
  for (DWORD index = 0;; ++index) {
    char name[256] = {};
    // Buffer and sizes are set anew in each round, because RegEnumValueA overwrites the sizes with
    // the lengths it found; a short value would otherwise leave too little room for the next.
    std::vector<unsigned char> data(16384);
    DWORD nameSize = sizeof name;
    DWORD dataSize = static_cast<DWORD>(data.size());
    if (RegEnumValueA(key, index, name, &nameSize, nullptr, nullptr, data.data(), &dataSize) != ERROR_SUCCESS) break;
    data.resize(dataSize);
    values.push_back(data);
  }
  RegCloseKey(key);
  return values;
}

bool ValueExists(const std::string& configFile, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyOf(configFile).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const bool exists = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return exists;
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Writes straight to the registry, past StoreSealedSecret, so a test can plant damaged bytes or a
// wrong type. A failed ASSERT_EQ leaves this helper only; the test that called it runs on.
void PutValue(const std::string& configFile, const char* name, DWORD type, const void* data, std::size_t size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, KeyOf(configFile).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

bool Contains(const std::vector<unsigned char>& bytes, const std::string& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

struct Loaded {
  bool found = false;
  SavedSecretUse use = SavedSecretUse::NotSaved;
  std::string secret;
  std::string username;
};

// The buffers start zeroed and the strings end at the first zero, so a load that writes nothing
// reads back as "". The 256 bytes are also the limit that the 300-character secret further down
// exceeds.
Loaded Load(const std::string& configFile, SecretKind kind, std::string_view identity = {}) {
  char secret[256] = {};
  char username[50] = {};
  Loaded loaded;
  loaded.use = LoadSecret(configFile, kind, secret, sizeof secret, username, sizeof username, identity);
  loaded.found = loaded.use == SavedSecretUse::Loaded;
  loaded.secret = secret;
  loaded.username = username;
  return loaded;
}

bool Save(const std::string& configFile, SecretKind kind, const std::string& secret, const std::string& username = "") {
  return StoreSealedSecret(configFile, kind, SealSecret(configFile, secret), username);
}

// The policy value under the machine's settings key for the test's time (nullptr: no value); what was
// there before, key included, is put back afterwards, so a value left by another program does not count.
class PolicyValue {
 public:
  // hadKey_ is settled in the initializer list, before the body creates the key; asked later it
  // would be true even where the key is new, and the destructor would leave that key behind. A
  // number wins over the text, which is then not written.
  explicit PolicyValue(const char* text, std::optional<DWORD> number = std::nullopt)
      : hadKey_(KeyExists(HKEY_LOCAL_MACHINE, kSettingsKey)) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    char before[64] = {};
    DWORD size = sizeof before - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key, kDisableSavePasswordsValue, nullptr, &type, reinterpret_cast<BYTE*>(before), &size) ==
        ERROR_SUCCESS) {
      // Built from pointer and length, so the raw bytes survive with their zeros: a DWORD 1 is
      // kept as 01 00 00 00 and a string with its terminator. Together with the type, this lets
      // the destructor write back the same value.
      before_ = std::string(before, size);
      beforeType_ = type;
    }
    if (number) {
      RegSetValueExA(key, kDisableSavePasswordsValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*number),
                     sizeof *number);
    } else if (text) {
      RegSetValueExA(key, kDisableSavePasswordsValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                     static_cast<DWORD>(std::strlen(text) + 1));
    } else {
      RegDeleteValueA(key, kDisableSavePasswordsValue);
    }
    RegCloseKey(key);
  }
  ~PolicyValue() {
    // Two of these objects can nest: the fixture's member creates the key if need be, and one
    // inside a test then finds hadKey_ true and puts back just the value. The inner one must go
    // first, which its scope ensures; the outer one then removes the whole key.
    if (!hadKey_) {
      RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettingsKey);
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSettingsKey);
      return;
    }
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_SET_VALUE, &key);
    if (before_) {
      RegSetValueExA(key, kDisableSavePasswordsValue, 0, beforeType_, reinterpret_cast<const BYTE*>(before_->data()),
                     static_cast<DWORD>(before_->size()));
    } else {
      RegDeleteValueA(key, kDisableSavePasswordsValue);
    }
    RegCloseKey(key);
  }

 private:
  bool hadKey_;
  std::optional<std::string> before_;
  DWORD beforeType_ = REG_SZ;
};

// Runs its tests with no policy value and nothing saved under the two names. noPolicy_ is built
// before SetUp and destroyed after TearDown, so a policy set on the machine cannot refuse a save
// while a test runs.
class SavedPasswords : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  PolicyValue noPolicy_{nullptr};
  static void Clean() {
    for (const char* name : {kOffice, kOther}) RegDeleteTreeA(HKEY_CURRENT_USER, KeyOf(name).c_str());
    for (const char* name : {kOffice, kOther}) RegDeleteKeyA(HKEY_CURRENT_USER, KeyOf(name).c_str());
  }
};

TEST_F(SavedPasswords, RoundTripGivesTheSameBytesAndKeepsNoPlainCopy) {
  // The literal is split after \xe1 because the following "e" is a hex digit and would be read as
  // part of the escape. The bytes above 0x7F must come back unchanged, with no conversion to
  // another code page.
  const std::string passphrase =
      "gr\x81\xe1"
      "e and a long pass phrase";  // code page 850 bytes
  const std::string password = "pa\xe1wort-Zx9";
  ASSERT_TRUE(Save(kOffice, SecretKind::Passphrase, passphrase));
  ASSERT_TRUE(Save(kOffice, SecretKind::AuthPassword, password, "alice"));
  EXPECT_TRUE(HasSavedSecret(kOffice));
  EXPECT_FALSE(HasSavedSecret(kOther));

  const Loaded key = Load(kOffice, SecretKind::Passphrase);
  EXPECT_TRUE(key.found);
  EXPECT_EQ(key.secret, passphrase);
  const Loaded auth = Load(kOffice, SecretKind::AuthPassword);
  EXPECT_TRUE(auth.found);
  EXPECT_EQ(auth.secret, password);
  EXPECT_EQ(auth.username, "alice");
  EXPECT_FALSE(Load(kOther, SecretKind::Passphrase).found);

  const auto values = RawValues(kOffice);
  // Three values are expected: the sealed passphrase, the sealed password and the user name stored
  // beside the password.
  ASSERT_EQ(values.size(), 3u);
  for (const auto& bytes : values) {
    for (const std::string& part : {passphrase, password, std::string("long pass"), std::string("wort-Zx9")}) {
      EXPECT_FALSE(Contains(bytes, part)) << "plain text in the registry: " << part;
    }
  }
}

// A value that does not open for this configuration counts as absent and is deleted on the way; the load
// says why, for the dialog that asks instead.
TEST_F(SavedPasswords, ValueThatDoesNotOpenIsAbsentAndDeletedAndTheLoadSaysWhy) {
  std::vector<unsigned char> sealedForOther = SealSecret(kOther, "secret");
  ASSERT_FALSE(sealedForOther.empty());
  const std::vector<unsigned char> sealed = SealSecret(kOffice, "secret");
  // More than 40 bytes makes both changes below valid: the byte 30 from the end exists, and
  // removing 20 leaves a rest.
  ASSERT_GT(sealed.size(), 40u);
  std::vector<unsigned char> damaged = sealed;
  damaged[damaged.size() - 30] ^= 0x5A;  // in the cipher text or its signature
  const std::vector<unsigned char> cut(sealed.begin(), sealed.end() - 20);
  const std::string plain = "secret";
  const std::string tooLong(300, 'x');
  struct Case {
    const char* what;
    DWORD type;
    const void* data;
    std::size_t size;
    SavedSecretUse why;
    std::string_view identity = {};
  };
  // Sealed correctly for the right file, so it opens; the 300 characters then do not fit Load's
  // 256 bytes, which gives TooLong instead of NotOpened.
  const std::vector<unsigned char> sealedTooLong = SealSecret(kOffice, tooLong);
  // The same file name, but saved when the configuration named another server.
  const std::vector<unsigned char> sealedForOldServer = SealSecret(kOffice, "secret", "0123456789abcdef");
  // An earlier version bound a secret to the file name alone.
  const std::vector<unsigned char> sealedEarlier = SealSecret(kOffice, "secret");
  const SavedSecretUse notOpened = SavedSecretUse::NotOpened;
  // The identity cases cover the mismatches: sealed with one and read with none or with another is
  // NotOpened, while sealed with none and read with one is EarlierVersion. Sealed and read without
  // one opens, as the round trip shows.
  const Case cases[] = {
      {"sealed with another configuration's entropy", REG_BINARY, sealedForOther.data(), sealedForOther.size(),
       notOpened},
      {"sealed for the file when it named another server", REG_BINARY, sealedForOldServer.data(),
       sealedForOldServer.size(), notOpened},
      {"sealed for another server, read for this one", REG_BINARY, sealedForOldServer.data(), sealedForOldServer.size(),
       notOpened, "fedcba9876543210"},
      {"sealed by an earlier version", REG_BINARY, sealedEarlier.data(), sealedEarlier.size(),
       SavedSecretUse::EarlierVersion, "fedcba9876543210"},
      {"damaged", REG_BINARY, damaged.data(), damaged.size(), notOpened},
      {"cut short", REG_BINARY, cut.data(), cut.size(), notOpened},
      {"plain text", REG_SZ, plain.c_str(), plain.size() + 1, notOpened},
      {"empty", REG_BINARY, "", 0, notOpened},
      {"longer than the answer's buffer", REG_BINARY, sealedTooLong.data(), sealedTooLong.size(),
       SavedSecretUse::TooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutValue(kOffice, kPassphraseValue, c.type, c.data, c.size);
    // Asked before the load, which deletes the value. The answer is true even for damaged or empty
    // data: presence counts here, not whether the value opens.
    EXPECT_TRUE(HasSavedSecret(kOffice));
    const Loaded loaded = Load(kOffice, SecretKind::Passphrase, c.identity);
    EXPECT_FALSE(loaded.found);
    EXPECT_EQ(loaded.use, c.why);
    EXPECT_EQ(loaded.secret, "") << "nothing of it is handed out";
    EXPECT_FALSE(ValueExists(kOffice, kPassphraseValue));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, KeyOf(kOffice))) << "an empty key stays behind";
  }
}

// The sealed password itself stays intact here; the missing user name alone makes the load refuse
// it. The passphrase is saved as well, to show that the deletion stops at the password and does
// not take the whole key.
TEST_F(SavedPasswords, PasswordWithoutItsUserNameIsAbsentAndDeleted) {
  ASSERT_TRUE(Save(kOffice, SecretKind::AuthPassword, "pw", "bob"));
  ASSERT_TRUE(Save(kOffice, SecretKind::Passphrase, "key"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, KeyOf(kOffice).c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  RegDeleteValueA(key, kAuthUsernameValue);
  RegCloseKey(key);

  EXPECT_EQ(Load(kOffice, SecretKind::AuthPassword).use, SavedSecretUse::NotOpened);
  EXPECT_FALSE(ValueExists(kOffice, kAuthPasswordValue));
  EXPECT_EQ(Load(kOffice, SecretKind::Passphrase).secret, "key") << "the other secret stays";
}

TEST_F(SavedPasswords, PolicyForbidsSavingAndDeletesWhatItFinds) {
  struct Case {
    const char* value;
    std::optional<DWORD> number;  // the policy deployed as a DWORD instead
    bool forbidden;
  };
  // The texts "0" and "" and a DWORD 0 permit saving; the text "1" and a DWORD 1 forbid it. In the
  // two DWORD cases the text is just a label for the trace.
  for (const Case& c : {Case{"1", {}, true}, Case{"0", {}, false}, Case{"", {}, false}, Case{"dword 1", 1, true},
                        Case{"dword 0", 0, false}}) {
    SCOPED_TRACE(c.value);
    // Saved before the policy object exists, because with the policy in force the save would be
    // refused.
    ASSERT_TRUE(Save(kOffice, SecretKind::Passphrase, "kept"));
    ASSERT_TRUE(Save(kOther, SecretKind::AuthPassword, "kept too", "carol"));
    const PolicyValue policy(c.value, c.number);
    EXPECT_EQ(SavingPasswordsForbidden(), c.forbidden);
    EXPECT_EQ(HasSavedSecret(kOffice), !c.forbidden);
    // Whatever is found goes, not only the configuration asked about.
    EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, KeyOf(kOther)), !c.forbidden);
    EXPECT_EQ(Load(kOffice, SecretKind::Passphrase).found, !c.forbidden);
    // Under the policy the refused save must not create the key again, which the next check
    // confirms; otherwise the new secret replaces "kept".
    EXPECT_EQ(Save(kOffice, SecretKind::Passphrase, "new"), !c.forbidden);
    EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, KeyOf(kOffice)), !c.forbidden);
    Clean();
  }
}

// The entry's place and presence in both layouts: after the file entries, only while something is saved.
class ForgetEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetSettings();
    testing::ResetTable();
    TheSettings().hWnd = window_.get();
    TheSettings().allow_edit = std::string("1");
    TheSettings().allow_proxy = std::string("1");
    TheSettings().allow_service = std::string("0");
    TheSettings().service_only = std::string("0");
    for (const char* name : {kOffice, kOther}) RegDeleteTreeA(HKEY_CURRENT_USER, KeyOf(name).c_str());
    for (const char* name : {kOffice, kOther}) RegDeleteKeyA(HKEY_CURRENT_USER, KeyOf(name).c_str());
  }
  void TearDown() override {
    DestroyTrayMenus();
    testing::ResetTable();
    // window_ is destroyed after TearDown, so the global settings must let go of its handle here.
    TheSettings().hWnd = nullptr;
    for (const char* name : {kOffice, kOther}) RegDeleteKeyA(HKEY_CURRENT_USER, KeyOf(name).c_str());
  }
  static void Build(const std::vector<const char*>& files) {
    ConnectionTable& table = TheTable();
    int count = 0;
    for (const char* file : files) {
      table.records[count].config_file = file;
      table.records[count++].config_name = std::string(file).substr(0, std::string(file).find('.'));
    }
    table.count = count;
    BuildTrayMenus();
  }
  // Position and label of `id` in `menu`, or -1.
  static int PositionOf(HMENU menu, unsigned id, std::string* label = nullptr) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      if (GetMenuItemID(menu, i) != id) continue;
      char text[100] = {};
      GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      if (label) *label = text;
      return i;
    }
    return -1;
  }
  testing::HiddenWindow window_;
  PolicyValue noPolicy_{nullptr};
};

TEST_F(ForgetEntry, AppearsAfterTheFileEntriesWhileAPasswordIsSavedAndForgetRemovesIt) {
  // The ids follow the configuration's index: 800 and 700 for index 0, 801 and 701 for index 1. A
  // single file has its entries in the main menu; with two files they sit in sub-menus.
  struct Case {
    std::vector<const char*> files;
    int index;
    bool subMenu;
    unsigned id;
    unsigned after;  // the entry it follows
  };
  const Case cases[] = {
      {{kOffice}, 0, false, 800, 700},
      {{kOther, kOffice}, 1, true, 801, 701},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(Save(kOffice, SecretKind::AuthPassword, "pw", "dave"));
    Build(c.files);
    // The configurations' sub-menus start at position 1 of the main menu, so index 1 is found at
    // position 2.
    HMENU menu = c.subMenu ? GetSubMenu(MainTrayMenu(), 1 + c.index) : MainTrayMenu();
    std::string label;
    const int position = PositionOf(menu, c.id, &label);
    // If both entries were missing, this would compare -1 with 0 and fail, so it proves presence
    // as well as place.
    EXPECT_EQ(position, PositionOf(menu, c.after) + 1);
    EXPECT_EQ(label, "Forget saved password");
    EXPECT_EQ(PositionOf(menu, kForgetPasswordBase + (c.subMenu ? 0u : 1u)), -1) << "only the saved one has it";

    // Must delete the secret and also take the entry out of the menu already built: the same
    // handle is searched again below, with no rebuild between.
    ForgetSavedPassword(c.index);
    EXPECT_FALSE(HasSavedSecret(kOffice));
    EXPECT_EQ(PositionOf(menu, c.id), -1);

    // Saved while the menus stay as built (a connection runs): the entry comes back before the menu shows.
    ASSERT_TRUE(Save(kOffice, SecretKind::Passphrase, "key"));
    SyncForgetPasswordEntries();
    EXPECT_EQ(PositionOf(menu, c.id), PositionOf(menu, c.after) + 1);
    ForgetSavedPassword(c.index);
    DestroyTrayMenus();
  }
}

}  // namespace
}  // namespace corvix
