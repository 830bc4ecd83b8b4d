/*
 * Fills the shared settings from the registry and writes single values back. ReadSettings first
 * finds the Windows and installation folders, which go into the default texts, then takes each
 * rule through ReadSettingWithDefault and, where it has a number, CheckNumericSetting. It stops at
 * the first failure, after a message, and fields filled until then keep their values. A field that
 * already holds text takes precedence over the registry.
 */
#include "settings_store.h"

#include <vector>

#include "globals.h"
#include "messages.h"
#include "reg_key.h"
#include "settings_rules.h"
#include "text.h"

namespace corvix {

using win::RegKey;

namespace {

// Registry strings may or may not carry their terminating zeros.
std::string TextFromRegistryBytes(const std::vector<char>& bytes, DWORD size) {
  // The text ends at the first zero or, when none was stored, at the size the registry reported.
  std::string text(bytes.data(), size);
  const auto end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

std::string ExpandEnvironment(const std::string& text) {
  char expanded[260] = {};
  const DWORD length = ExpandEnvironmentStringsA(text.c_str(), expanded, sizeof expanded);
  // The length counts the terminating zero, so up to 259 characters fit. A longer result leaves
  // the text unexpanded rather than cut.
  if (length == 0 || length > sizeof expanded) return text;
  return expanded;
}

bool WriteDefaultValue(const char* name, const std::string& defaultText) {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE) != ERROR_SUCCESS) {
    ShowMessageById(1810);
    return false;
  }
  const auto data = reinterpret_cast<const BYTE*>(defaultText.c_str());
  // The size includes the terminating zero: "80" is stored as 3 bytes.
  if (RegSetValueExA(key.get(), name, 0, REG_SZ, data, static_cast<DWORD>(defaultText.size() + 1)) != ERROR_SUCCESS) {
    ShowMessageById(1811, {std::string(name)});
    return false;
  }
  return true;
}

bool ReadWindowsDirectory(std::string& folder) {
  char buffer[260] = {};
  const UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return false;
  folder = buffer;
  return true;
}

bool CheckNumericSetting(const SettingRule& rule) {
  Settings& settings = TheSettings();
  // The rule points to two members of the settings: the text that is parsed and the number that
  // receives the result. A rejected text leaves the number unchanged.
  const auto number = ParseSettingNumber(settings.*rule.field, *rule.numeric);
  if (!number) {
    ShowMessageById(rule.numeric->messageId);
    return false;
  }
  settings.*(rule.numeric->value) = *number;
  return true;
}

}  // namespace

// Returns the stored size in bytes, not characters: "abc" with its zero gives 4. An empty string
// stored with its zero gives 1, so it counts as present. On 0 `text` is untouched.
std::size_t ReadRegistryText(HKEY key, const char* name, std::string& text, std::size_t capacity) {
  std::vector<char> buffer(capacity + 1, '\0');
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(buffer.size());
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return 0;
  }
  text = CutText(TextFromRegistryBytes(buffer, size), capacity);
  return size;
}

bool ReadSettingWithDefault(const char* name, std::string& field, const std::string& defaultText,
                            std::size_t capacity) {
  // Only an empty field is looked up, and the key is created when it cannot be opened for reading.
  if (field.empty()) {
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ) != ERROR_SUCCESS &&
        key.Create(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE) != ERROR_SUCCESS) {
      ShowMessageById(1809);
      return false;
    }
    // A value that is missing, of another type or longer than the field is replaced by its default.
    if (ReadRegistryText(key.get(), name, field, capacity) == 0) {
      if (!WriteDefaultValue(name, defaultText)) return false;
      field = CutText(defaultText, capacity);
    }
  }
  // Expansion happens in memory only, so the registry keeps its variables. It can lengthen the
  // text, hence the second cut.
  field = CutText(ExpandEnvironment(field), capacity);
  return true;
}

bool ReadSettings() {
  std::string windowsDir;
  if (!ReadWindowsDirectory(windowsDir)) {
    ShowMessageById(1801);
    return false;
  }
  std::string installDir;
  {
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ) != ERROR_SUCCESS) {
      ShowMessageById(1803);
      return false;
    }
    // A null name reads the key's unnamed default value, which holds the installation folder.
    if (ReadRegistryText(key.get(), nullptr, installDir, kPathCapacity) == 0) {
      ShowMessageById(1804);
      return false;
    }
  }
  installDir = WithTrailingBackslash(installDir);

  Settings& settings = TheSettings();
  for (const SettingRule& rule : SettingRules()) {
    const std::string defaultText = DefaultSettingText(rule, installDir, windowsDir);
    if (!ReadSettingWithDefault(rule.valueName, settings.*rule.field, defaultText, rule.capacity)) return false;
    // The number is parsed from the field's text, so this must follow the read above.
    if (rule.numeric && !CheckNumericSetting(rule)) return false;
  }
  return true;
}

void WriteSetting(const char* name, const std::string& text) {
  RegKey key;
  // Opening first makes a missing key an error; creating at once would silently make a new one.
  if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ) != ERROR_SUCCESS) {
    ShowMessageById(1803);
    return;
  }
  if (key.Create(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_WRITE) != ERROR_SUCCESS) {
    ShowMessageById(1607, {std::string(kSettingsKey)});
    return;
  }
  WriteRegistryText(key.get(), name, text);
}

bool WriteRegistryText(HKEY key, const char* name, const std::string& text) {
  const auto data = reinterpret_cast<const BYTE*>(text.c_str());
  if (RegSetValueExA(key, name, 0, REG_SZ, data, static_cast<DWORD>(text.size() + 1)) != ERROR_SUCCESS) {
    ShowMessageById(1812, {std::string(kSettingsKey), std::string(name)});
    return false;
  }
  return true;
}

}  // namespace corvix
