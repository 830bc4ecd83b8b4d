#pragma once
// Settings kept in the registry under HKEY_LOCAL_MACHINE\Software\CorVIX-GUI.
#include <windows.h>

#include <cstddef>
#include <string>

namespace corvix {

inline constexpr const char* kSettingsKey = "Software\\CorVIX-GUI";

// Fills every empty field of the settings from the registry, writing defaults for missing values, and
// range-checks the numbers. False after a message was shown.
bool ReadSettings();

// One value into `field` (capacity characters), its default written when it is missing or unusable.
bool ReadSettingWithDefault(const char* name, std::string& field, const std::string& defaultText,
                            std::size_t capacity);

// The REG_SZ value `name` of an open key (at most `capacity` characters); 0 bytes when missing or of another type.
std::size_t ReadRegistryText(HKEY key, const char* name, std::string& text, std::size_t capacity);

// Stores one value under the settings key; reports its own failures.
void WriteSetting(const char* name, const std::string& text);

bool WriteRegistryText(HKEY key, const char* name, const std::string& text);

}  // namespace corvix
