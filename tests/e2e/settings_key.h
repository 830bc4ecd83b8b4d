#pragma once
// The program's settings key, HKLM\Software\CorVIX-GUI, as a scenario prepares and inspects it.
#include <map>
#include <optional>
#include <string>

namespace e2e {

// Deletes the key with everything in it; no error when it is missing.
void DeleteSettingsKey();

// Replaces the key by one holding only its default value (the installation folder) and `values`.
void ResetSettingsKey(const std::string& installFolder, const std::map<std::string, std::string>& values = {});

// Every named value of the key with its text (REG_SZ only; other types show as "<type n>").
std::map<std::string, std::string> ReadSettingsValues();

std::optional<std::string> ReadSettingsValue(const std::string& name);

}  // namespace e2e
