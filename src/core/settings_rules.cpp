/*
 * Holds the table that ties each setting's name to its field in Settings, its capacity and its
 * default, and turns setting texts into values. Three small helpers build the entries: one for
 * plain texts, one for paths and one for numbers. DefaultSettingText completes a rule's default
 * with the folder its base calls for, and ParseSettingNumber checks a text against a range.
 */
#include "settings_rules.h"

#include "message_format.h"

namespace corvix {

namespace {

constexpr std::size_t kDefaultBufferSize = kPathCapacity + 1;

SettingRule Text(const char* name, std::string Settings::*field, std::size_t capacity, const char* defaultText) {
  return {name, field, capacity, DefaultBase::Literal, defaultText, std::nullopt};
}

SettingRule Path(const char* name, std::string Settings::*field, DefaultBase base, const char* pattern) {
  return {name, field, kPathCapacity, base, pattern, std::nullopt};
}

// The default is text as in the other rules; the numeric rule beside it names the int field and
// the range that goes with it.
SettingRule Number(const char* name, std::string Settings::*field, std::size_t capacity, const char* defaultText,
                   NumericRule rule) {
  return {name, field, capacity, DefaultBase::Literal, defaultText, rule};
}

std::array<SettingRule, kSettingCount> BuildRules() {
  using S = Settings;
  // The list has to match kSettingCount: one entry too many does not compile, but one too few
  // leaves an empty rule at the end.
  return {{
      Path("config_dir", &S::config_dir, DefaultBase::InstallDir, "%sconfig"),
      Text("config_ext", &S::ext_string, 15, "conf"),
      Path("exe_path", &S::exe_path, DefaultBase::InstallDir, "%sbin\\openvpn.exe"),
      Path("log_dir", &S::log_dir, DefaultBase::InstallDir, "%slog"),
      Text("log_append", &S::append_string, 1, "0"),
      Text("priority", &S::priority_string, 63, "NORMAL_PRIORITY_CLASS"),
      Path("log_viewer", &S::log_viewer, DefaultBase::WindowsDir, "%s\\notepad.exe"),
      Path("editor", &S::editor, DefaultBase::WindowsDir, "%s\\notepad.exe"),
      Text("allow_edit", &S::allow_edit, 1, "1"),
      Text("allow_service", &S::allow_service, 1, "0"),
      Text("allow_password", &S::allow_password, 1, "1"),
      Text("allow_proxy", &S::allow_proxy, 1, "1"),
      Text("service_only", &S::service_only, 1, "0"),
      Text("show_balloon", &S::show_balloon, 1, "1"),
      Text("silent_connection", &S::silent_connection, 1, "0"),
      Text("show_script_window", &S::show_script_window, 1, "1"),
      Text("disconnect_on_suspend", &S::disconnect_on_suspend, 1, "1"),
      Text("enable_auto_connect", &S::enable_auto_connect, 1, "1"),
      Text("daemon_start", &S::daemon_start, 7, "auto"),
      Number("passphrase_attempts", &S::passphrase_attempts, 1, "3", {&S::passphrase_attempts_value, 1, 9, 1805}),
      Number("connectscript_timeout", &S::connectscript_timeout, 3, "15",
             {&S::connectscript_timeout_value, 0, 99, 1806}),
      Number("disconnectscript_timeout", &S::disconnectscript_timeout, 3, "10",
             {&S::disconnectscript_timeout_value, 1, 99, 1807}),
      Number("preconnectscript_timeout", &S::preconnectscript_timeout, 3, "10",
             {&S::preconnectscript_timeout_value, 1, 99, 1808}),
      Number("stall_seconds", &S::stall_seconds, 5, "30", {&S::stall_seconds_value, 10, 3600, 1564, true}),
  }};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const std::array<SettingRule, kSettingCount>& SettingRules() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid; the language makes this first call thread-safe.
  static const std::array<SettingRule, kSettingCount> rules = BuildRules();
  return rules;
}

std::string DefaultSettingText(const SettingRule& rule, std::string_view installDir, std::string_view windowsDir) {
  switch (rule.base) {
    case DefaultBase::InstallDir:
      return FormatMessageText(kDefaultBufferSize, rule.defaultText, {std::string(installDir)});
    case DefaultBase::WindowsDir:
      // Here the pattern brings the backslash, so C:\Windows goes in without one.
      return FormatMessageText(kDefaultBufferSize, rule.defaultText, {std::string(windowsDir)});
    case DefaultBase::Literal: break;
  }
  return rule.defaultText;
}

std::optional<int> ParseSettingNumber(std::string_view text, int min, int max) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Tested after the sign is taken off, so a lone "+" or "-" is refused like an empty text.
  if (text.empty()) return std::nullopt;
  long long magnitude = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    // Past this bound every range check fails anyway; stopping here keeps the sum from overflowing.
    if (magnitude <= 1'000'000'000'000LL) magnitude = magnitude * 10 + (c - '0');
  }
  const long long value = negative ? -magnitude : magnitude;
  // Both bounds are ints, so a value that passes fits the cast below.
  if (value < min || value > max) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<int> ParseSettingNumber(std::string_view text, const NumericRule& rule) {
  // For stall_seconds 0 lies outside 10 to 3600, so it is tried on its own first: "0" and "00"
  // give 0, "30" gives 30 and "5" is refused.
  if (rule.zeroTurnsOff && ParseSettingNumber(text, 0, 0)) return 0;
  return ParseSettingNumber(text, rule.min, rule.max);
}

std::string WithTrailingBackslash(std::string folder) {
  // An empty folder becomes a single backslash; one that already ends in a backslash is returned
  // unchanged.
  if (folder.empty() || folder.back() != '\\') folder.push_back('\\');
  return folder;
}

}  // namespace corvix
