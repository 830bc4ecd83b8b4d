/*
 * Checks how ReadSettings fills the global settings from the machine's registry key, which
 * defaults it writes back, and which message box a failure shows; WriteSetting is checked for
 * single values. The tests work on the real key, so the suite copies it to a backup first and puts
 * it back at the end. A typical test creates the key with InstallAt, plants values with StoreText
 * or StoreValue, calls ReadSettings, and then compares three things: the registry as
 * SettingsValues reads it, the fields of TheSettings(), and the boxes a MessageBoxWatcher
 * collected. The watcher has to exist before the call under test.
 */
#include "settings_store.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "messages.h"
#include "win_test_support.h"

namespace corvix {
namespace {

using testing::MessageBoxWatcher;

// Must lie outside the settings key, whose whole tree the tests delete.
constexpr const char* kBackupKey = "Software\\CorVIX-GUI.win-tests-backup";

struct RegistryValue {
  DWORD type = REG_NONE;
  std::string text;  // REG_SZ data without its terminating zero

  // The type takes part in the comparison, so a REG_DWORD does not equal a text with the same
  // bytes.
  bool operator==(const RegistryValue&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RegistryValue& value) {
  return out << "type " << value.type << " \"" << value.text << "\"";
}

RegistryValue Sz(std::string text) { return {REG_SZ, std::move(text)}; }

bool KeyExists(const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// With a named sub-key, RegDeleteTreeA removes that key itself as well as what is below it. The
// result is ignored, so a missing key is fine.
void DeleteKey(const char* path) { RegDeleteTreeA(HKEY_LOCAL_MACHINE, path); }

// Copies the key `from` with everything under it to `to`, which must not exist.
void CopyKey(const char* from, const char* to) {
  HKEY source = nullptr;
  HKEY target = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, from, 0, KEY_READ, &source), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, to, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target, nullptr),
            ERROR_SUCCESS);
  // Adds the source's values and sub-keys to whatever the target holds, hence the rule that the
  // target must not exist before.
  EXPECT_EQ(RegCopyTreeA(source, nullptr, target), ERROR_SUCCESS);
  RegCloseKey(source);
  RegCloseKey(target);
}

// Every value of the settings key by name ("" for the default value).
std::map<std::string, RegistryValue> SettingsValues() {
  // A missing key gives an empty map, like a key without values; a test that must tell them apart
  // asks KeyExists as well.
  std::map<std::string, RegistryValue> values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD index = 0;; ++index) {
    char name[256] = {};
    BYTE data[2048] = {};
    DWORD nameSize = sizeof name;
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    std::string text(reinterpret_cast<const char*>(data), dataSize);
    // Cuts a text at its first zero, so the stored terminator drops out: "conf", stored as five
    // bytes, compares equal to Sz("conf"). Other types keep their raw bytes.
    if (type == REG_SZ) text = text.c_str();
    values[name] = {type, text};
  }
  RegCloseKey(key);
  return values;
}

void CreateSettingsKey() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The key must exist already. A null name writes the key's default value, which SettingsValues
// lists under "".
void StoreValue(const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

void StoreText(const char* name, const std::string& text) {
  StoreValue(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

std::string WindowsFolder() {
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, sizeof folder);
  return folder;
}

std::string Environment(const char* name) {
  char value[MAX_PATH] = {};
  GetEnvironmentVariableA(name, value, sizeof value);
  return value;
}

// The real settings key of the prefix is set aside for the whole suite and put back afterwards; each test
// starts without it.
class SettingsStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DeleteKey(kBackupKey);
    hadKey_ = KeyExists(kSettingsKey);
    if (hadKey_) CopyKey(kSettingsKey, kBackupKey);
  }

  static void TearDownTestSuite() {
    // The tests' key has to go first, because CopyKey needs a target that does not exist. The
    // backup is deleted after it has been copied back.
    DeleteKey(kSettingsKey);
    if (hadKey_) {
      CopyKey(kBackupKey, kSettingsKey);
      DeleteKey(kBackupKey);
    }
  }

  // TheSettings() outlives a test, and a field that is already filled counts as preset and is not
  // read from the registry, so the fields must be reset along with the key.
  void SetUp() override {
    testing::ResetSettings();
    DeleteKey(kSettingsKey);
  }

  void TearDown() override { DeleteKey(kSettingsKey); }

  // A key that holds only the installation folder, as a fresh installation leaves it.
  static void InstallAt(const std::string& folder) {
    CreateSettingsKey();
    StoreText(nullptr, folder);
  }

  static inline bool hadKey_ = false;
};

TEST_F(SettingsStore, FirstRunWritesAllDefaults) {
  const std::string notepad = WindowsFolder() + "\\notepad.exe";
  // The folder with and without a closing backslash must give the same derived paths, such as
  // "C:\Corvix Test\config" with no doubled backslash; the default value itself stays as it was
  // written.
  for (const std::string folder : {"C:\\Corvix Test", "C:\\Corvix Test\\"}) {
    SCOPED_TRACE(folder);
    testing::ResetSettings();
    DeleteKey(kSettingsKey);
    InstallAt(folder);
    MessageBoxWatcher watcher;

    ASSERT_TRUE(ReadSettings());

    // The whole map is compared, so a missing value and an extra one both fail; a new setting that
    // gets a default must be added here.
    const std::map<std::string, RegistryValue> expected = {
        {"", Sz(folder)},
        {"config_dir", Sz("C:\\Corvix Test\\config")},
        {"config_ext", Sz("conf")},
        {"exe_path", Sz("C:\\Corvix Test\\bin\\openvpn.exe")},
        {"log_dir", Sz("C:\\Corvix Test\\log")},
        {"log_append", Sz("0")},
        {"priority", Sz("NORMAL_PRIORITY_CLASS")},
        {"log_viewer", Sz(notepad)},
        {"editor", Sz(notepad)},
        {"allow_edit", Sz("1")},
        {"allow_service", Sz("0")},
        {"allow_password", Sz("1")},
        {"allow_proxy", Sz("1")},
        {"service_only", Sz("0")},
        {"show_balloon", Sz("1")},
        {"silent_connection", Sz("0")},
        {"show_script_window", Sz("1")},
        {"disconnect_on_suspend", Sz("1")},
        {"enable_auto_connect", Sz("1")},
        {"daemon_start", Sz("auto")},
        {"passphrase_attempts", Sz("3")},
        {"connectscript_timeout", Sz("15")},
        {"disconnectscript_timeout", Sz("10")},
        {"preconnectscript_timeout", Sz("10")},
        {"stall_seconds", Sz("30")},
    };
    EXPECT_EQ(SettingsValues(), expected);
    EXPECT_TRUE(watcher.Boxes().empty());

    // The defaults serve the same run that writes them, and the number texts also arrive converted
    // in the _value fields, "15" as 15.
    const Settings& settings = TheSettings();
    EXPECT_EQ(settings.exe_path, "C:\\Corvix Test\\bin\\openvpn.exe");
    EXPECT_EQ(settings.config_dir, "C:\\Corvix Test\\config");
    EXPECT_EQ(settings.ext_string, "conf");
    EXPECT_EQ(settings.editor, notepad);
    EXPECT_EQ(settings.allow_edit, "1");
    EXPECT_EQ(settings.enable_auto_connect, "1");
    EXPECT_EQ(settings.passphrase_attempts_value, 3);
    EXPECT_EQ(settings.connectscript_timeout_value, 15);
    EXPECT_EQ(settings.disconnectscript_timeout_value, 10);
    EXPECT_EQ(settings.preconnectscript_timeout_value, 10);
    EXPECT_EQ(settings.stall_seconds_value, 30);
  }
}

TEST_F(SettingsStore, UnusableValuesAreReplacedByTheirDefaults) {
  InstallAt("C:\\Corvix");
  const DWORD one = 1;
  StoreText("allow_edit", "10");                       // longer than its one character
  StoreText("config_ext", "abcdefghijklmnop");         // 16 characters, the field holds 15
  StoreValue("service_only", REG_DWORD, &one, sizeof one);
  StoreValue("config_dir", REG_DWORD, &one, sizeof one);  // fits the field, but is no text
  StoreText("allow_proxy", "0");
  StoreText("priority", "IDLE_PRIORITY_CLASS");
  StoreText("editor", "%SystemRoot%\\notepad.exe");
  StoreText("connectscript_timeout", "99");
  MessageBoxWatcher watcher;

  ASSERT_TRUE(ReadSettings());

  const Settings& settings = TheSettings();
  // `stored` is what the registry must hold after the read, `used` what the field must hold. They
  // differ for the editor: the registry keeps "%SystemRoot%" while the field has it expanded. The
  // first four values are replaced, the other four kept.
  const struct {
    const char* name;
    const std::string* field;
    RegistryValue stored;
    std::string used;
  } cases[] = {
      {"allow_edit", &settings.allow_edit, Sz("1"), "1"},
      {"config_ext", &settings.ext_string, Sz("conf"), "conf"},
      {"service_only", &settings.service_only, Sz("0"), "0"},
      {"config_dir", &settings.config_dir, Sz("C:\\Corvix\\config"), "C:\\Corvix\\config"},
      {"allow_proxy", &settings.allow_proxy, Sz("0"), "0"},
      {"priority", &settings.priority_string, Sz("IDLE_PRIORITY_CLASS"), "IDLE_PRIORITY_CLASS"},
      {"editor", &settings.editor, Sz("%SystemRoot%\\notepad.exe"), Environment("SystemRoot") + "\\notepad.exe"},
      {"connectscript_timeout", &settings.connectscript_timeout, Sz("99"), "99"},
  };
  const auto values = SettingsValues();
  for (const auto& c : cases) {
    ASSERT_TRUE(values.count(c.name)) << c.name;
    EXPECT_EQ(values.at(c.name), c.stored) << c.name;
    EXPECT_EQ(*c.field, c.used) << c.name;
  }
  EXPECT_EQ(settings.connectscript_timeout_value, 99);
  // Replacing an unusable value is silent; it is not a failure of the read.
  EXPECT_TRUE(watcher.Boxes().empty());
}

TEST_F(SettingsStore, PresetValuesAreNeitherReadNorCreatedButExpanded) {
  InstallAt("C:\\Corvix");
  // The registry says "1" and the preset below says "0": neither may overwrite the other.
  StoreText("allow_proxy", "1");
  Settings& settings = TheSettings();
  settings.editor = "%SystemRoot%\\notepad.exe";
  settings.allow_edit = "0";
  settings.allow_proxy = "0";
  settings.connectscript_timeout = "0";
  MessageBoxWatcher watcher;

  ASSERT_TRUE(ReadSettings());

  const auto values = SettingsValues();
  for (const char* name : {"editor", "allow_edit", "connectscript_timeout"}) EXPECT_EQ(values.count(name), 0u) << name;
  EXPECT_EQ(values.at("allow_proxy"), Sz("1"));
  // Not preset, so its default is created as usual, which shows that the read did fill in missing
  // values.
  EXPECT_EQ(values.at("log_viewer"), Sz(WindowsFolder() + "\\notepad.exe"));
  EXPECT_EQ(settings.editor, Environment("SystemRoot") + "\\notepad.exe");
  EXPECT_EQ(settings.allow_edit, "0");
  EXPECT_EQ(settings.allow_proxy, "0");
  EXPECT_EQ(settings.connectscript_timeout_value, 0);
  EXPECT_TRUE(watcher.Boxes().empty());
}

// The cases sit around the limits: passphrase_attempts refuses 0 and takes 9,
// connectscript_timeout takes 0 and refuses 100 and -1, the other two timeouts refuse 0, and
// stall_seconds takes 0 or 10 but refuses 9 and 3601.
TEST_F(SettingsStore, NumbersAreRangeChecked) {
  const struct {
    const char* name;
    std::string text;
    std::string Settings::*preset;  // given as from the command line instead of the registry
    UINT message;                   // 0: accepted
    const char* notRead;            // the next value, which a failure leaves alone
  } cases[] = {
      {"passphrase_attempts", "x", nullptr, 1805, "connectscript_timeout"},
      {"passphrase_attempts", "0", nullptr, 1805, "connectscript_timeout"},
      {"passphrase_attempts", "0", &Settings::passphrase_attempts, 1805, "connectscript_timeout"},
      {"passphrase_attempts", "9", nullptr, 0, nullptr},
      {"connectscript_timeout", "0", nullptr, 0, nullptr},
      {"connectscript_timeout", "100", nullptr, 1806, "disconnectscript_timeout"},
      {"connectscript_timeout", "-1", nullptr, 1806, "disconnectscript_timeout"},
      {"disconnectscript_timeout", "0", nullptr, 1807, "preconnectscript_timeout"},
      {"disconnectscript_timeout", "1", nullptr, 0, nullptr},
      {"preconnectscript_timeout", "0", nullptr, 1808, "stall_seconds"},
      {"preconnectscript_timeout", "99", nullptr, 0, nullptr},
      {"stall_seconds", "0", nullptr, 0, nullptr},
      {"stall_seconds", "9", nullptr, 1564, nullptr},
      {"stall_seconds", "3601", &Settings::stall_seconds, 1564, nullptr},
      {"stall_seconds", "10", &Settings::stall_seconds, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = \"" + c.text + "\"" + (c.preset ? " (preset)" : ""));
    testing::ResetSettings();
    DeleteKey(kSettingsKey);
    InstallAt("C:\\Corvix");
    if (c.preset) {
      TheSettings().*c.preset = c.text;
    } else {
      StoreText(c.name, c.text);
    }
    MessageBoxWatcher watcher;

    EXPECT_EQ(ReadSettings(), c.message == 0);

    const auto boxes = watcher.Boxes();
    if (c.message == 0) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadMessageText(c.message));
    EXPECT_EQ(boxes[0].caption, "Corvix GUI");
    const auto values = SettingsValues();
    // A preset is not written to the registry, so at() would throw for the preset cases.
    if (!c.preset) {
      EXPECT_EQ(values.at(c.name), Sz(c.text));  // the stored text stays as it was
    }
    // A failure ends the read at the bad value, so the default of the setting after it is not
    // written: with passphrase_attempts at "0", connectscript_timeout stays absent.
    if (c.notRead) {
      EXPECT_EQ(values.count(c.notRead), 0u);
    }
  }
}

TEST_F(SettingsStore, MissingInstallationIsReported) {
  const struct {
    const char* name;
    bool createKey;
    UINT message;
  } cases[] = {
      {"no settings key", false, 1803},
      {"no installation folder", true, 1804},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ResetSettings();
    DeleteKey(kSettingsKey);
    if (c.createKey) CreateSettingsKey();
    MessageBoxWatcher watcher;

    EXPECT_FALSE(ReadSettings());

    EXPECT_EQ(watcher.Texts(), std::vector<std::string>{LoadMessageText(c.message)});
    // A failed read must leave the registry as it found it: it creates no key, and with the key
    // there but no folder it writes no defaults.
    EXPECT_EQ(KeyExists(kSettingsKey), c.createKey);
    EXPECT_EQ(SettingsValues().size(), 0u);
  }
}

TEST_F(SettingsStore, WriteSettingStoresOneValue) {
  {
    // This watcher's scope ends before the next one starts, so its box does not count in the check
    // for no boxes at the end.
    MessageBoxWatcher watcher;
    WriteSetting("enable_auto_connect", "0");
    EXPECT_EQ(watcher.Texts(), std::vector<std::string>{LoadMessageText(1803)});
    EXPECT_FALSE(KeyExists(kSettingsKey));
  }
  InstallAt("C:\\Corvix");
  MessageBoxWatcher watcher;
  // The second round overwrites the first one's value, so replacing is covered as well as
  // creating.
  for (const std::string text : {"0", "1"}) {
    WriteSetting("enable_auto_connect", text);
    EXPECT_EQ(SettingsValues().at("enable_auto_connect"), Sz(text));
  }
  EXPECT_TRUE(watcher.Boxes().empty());
}

}  // namespace
}  // namespace corvix
