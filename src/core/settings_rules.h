#pragma once
// The registry values behind Settings: names, fields, capacities, defaults and range checks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings.h"

namespace corvix {

enum class DefaultBase { Literal, InstallDir, WindowsDir };

struct NumericRule {
  int Settings::*value;
  int min;
  int max;
  std::uint16_t messageId;    // shown when the text is no number in range
  bool zeroTurnsOff = false;  // 0 is taken as well, outside the range: the feature is off
};

struct SettingRule {
  const char* valueName;
  std::string Settings::*field;
  std::size_t capacity;
  DefaultBase base;
  const char* defaultText;  // the literal, or the template applied to the base folder
  std::optional<NumericRule> numeric;
};

constexpr std::size_t kSettingCount = 24;

// The 23 values in the order they are read.
const std::array<SettingRule, kSettingCount>& SettingRules();

// The default text of a value: "%sconfig" with installDir, "%s\\notepad.exe" with windowsDir, and so on.
std::string DefaultSettingText(const SettingRule& rule, std::string_view installDir, std::string_view windowsDir);

// An integer number (optional sign, decimal digits) within [min, max]; nothing otherwise.
std::optional<int> ParseSettingNumber(std::string_view text, int min, int max);
// The same for a numeric setting's rule, which may also take 0 for "off".
std::optional<int> ParseSettingNumber(std::string_view text, const NumericRule& rule);

// The installation folder as the registry gives it, with a trailing backslash.
std::string WithTrailingBackslash(std::string folder);

}  // namespace corvix
