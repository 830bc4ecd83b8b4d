/*
 * Prepares and reads back one registry key under HKEY_LOCAL_MACHINE through the ANSI registry
 * calls, so that a scenario starts from known settings and can check what became of them. A reset
 * deletes the tree, creates the key anew and writes strings into it. The readers open the key
 * afresh on each call, so they show its state at that moment.
 */
#include "settings_key.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace e2e {

namespace {

constexpr const char* kSettingsKey = "Software\\CorVIX-GUI";

void SetText(HKEY key, const char* name, const std::string& text) {
  // The size counts the terminating null, which REG_SZ data includes: "abc" is written as 4 bytes.
  // A null name addresses the key's default value.
  const LONG status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                     static_cast<DWORD>(text.size() + 1));
  ASSERT_EQ(status, ERROR_SUCCESS) << "cannot set registry value " << (name ? name : "(default)");
}

std::string TextOf(const std::vector<char>& data, DWORD size) {
  // The stored size counts the terminator, so "abc" arrives with size 4 and loses its last byte
  // below.
  std::string text(data.data(), size);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace

void DeleteSettingsKey() {
  const LONG status = RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettingsKey);
  ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << "RegDeleteTree failed: " << status;
}

void ResetSettingsKey(const std::string& installFolder, const std::map<std::string, std::string>& values) {
  DeleteSettingsKey();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  SetText(key, nullptr, installFolder);
  for (const auto& [name, text] : values) SetText(key, name.c_str(), text);
  RegCloseKey(key);
}

std::map<std::string, std::string> ReadSettingsValues() {
  std::map<std::string, std::string> values;
  HKEY key = nullptr;
  // A missing key reads as an empty map.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD index = 0;; ++index) {
    char name[256];
    // Both sizes are in-out: the call overwrites them with the actual lengths, so each round sets
    // them to the full capacity again.
    DWORD nameLength = sizeof name;
    std::vector<char> data(4096);
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LONG status =
        RegEnumValueA(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &dataSize);
    if (status != ERROR_SUCCESS) break;
    if (nameLength == 0) continue;  // the default value
    values[name] = type == REG_SZ ? TextOf(data, dataSize) : "<type " + std::to_string(type) + ">";
  }
  RegCloseKey(key);
  return values;
}

std::optional<std::string> ReadSettingsValue(const std::string& name) {
  const auto values = ReadSettingsValues();
  const auto found = values.find(name);
  // Tells a missing value from one that holds an empty text.
  if (found == values.end()) return std::nullopt;
  return found->second;
}

}  // namespace e2e
