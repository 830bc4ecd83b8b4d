/*
 * Holds the settings table and its helpers to exact expected values. The table tests pair expected
 * rows with SettingRules() by index, so a rule that is added, dropped or moved needs the same
 * change at the same place here. The numeric rules are looked up from the end of the table, which
 * makes their position part of the contract. The remaining tests call the helpers directly with
 * small inputs: default text, number parsing and the closing backslash of a folder.
 */
#include "settings_rules.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

// The install folder carries its closing backslash and the Windows folder has none; the expected
// defaults still show exactly one separator after either.
constexpr std::string_view kInstallDir = "C:\\Program Files\\CorVix\\";
constexpr std::string_view kWindowsDir = "C:\\WINDOWS";

struct ExpectedRule {
  const char* valueName;
  // A pointer to member lets the test check which member a rule fills without a Settings object.
  // The log_viewer and editor rows share capacity and default, so only the name and this pointer
  // tell them apart.
  std::string Settings::*field;
  std::size_t capacity;
  const char* defaultText;
};

TEST(SettingRules, ListsTheValuesInReadingOrderWithTheirDefaults) {
  using S = Settings;
  // More rows than kSettingCount do not compile, but fewer do: the tail is then zeroed and its
  // names are null.
  const ExpectedRule expected[kSettingCount] = {
      {"config_dir", &S::config_dir, 259, "C:\\Program Files\\CorVix\\config"},
      {"config_ext", &S::ext_string, 15, "conf"},
      {"exe_path", &S::exe_path, 259, "C:\\Program Files\\CorVix\\bin\\openvpn.exe"},
      {"log_dir", &S::log_dir, 259, "C:\\Program Files\\CorVix\\log"},
      {"log_append", &S::append_string, 1, "0"},
      {"priority", &S::priority_string, 63, "NORMAL_PRIORITY_CLASS"},
      {"log_viewer", &S::log_viewer, 259, "C:\\WINDOWS\\notepad.exe"},
      {"editor", &S::editor, 259, "C:\\WINDOWS\\notepad.exe"},
      {"allow_edit", &S::allow_edit, 1, "1"},
      {"allow_service", &S::allow_service, 1, "0"},
      {"allow_password", &S::allow_password, 1, "1"},
      {"allow_proxy", &S::allow_proxy, 1, "1"},
      {"service_only", &S::service_only, 1, "0"},
      {"show_balloon", &S::show_balloon, 1, "1"},
      {"silent_connection", &S::silent_connection, 1, "0"},
      {"show_script_window", &S::show_script_window, 1, "1"},
      {"disconnect_on_suspend", &S::disconnect_on_suspend, 1, "1"},
      {"enable_auto_connect", &S::enable_auto_connect, 1, "1"},
      {"daemon_start", &S::daemon_start, 7, "auto"},
      {"passphrase_attempts", &S::passphrase_attempts, 1, "3"},
      {"connectscript_timeout", &S::connectscript_timeout, 3, "15"},
      {"disconnectscript_timeout", &S::disconnectscript_timeout, 3, "10"},
      {"preconnectscript_timeout", &S::preconnectscript_timeout, 3, "10"},
      {"stall_seconds", &S::stall_seconds, 5, "30"},
  };
  const auto& rules = SettingRules();
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    SCOPED_TRACE(expected[i].valueName);
    EXPECT_STREQ(rules[i].valueName, expected[i].valueName);
    EXPECT_EQ(rules[i].field, expected[i].field);
    EXPECT_EQ(rules[i].capacity, expected[i].capacity);
    EXPECT_EQ(DefaultSettingText(rules[i], kInstallDir, kWindowsDir), expected[i].defaultText);
  }
}

// Both the presence and the absence of a numeric check matter here: the text settings must have
// none, even those that hold just 0 or 1.
TEST(SettingRules, ChecksOnlyTheLastFiveValuesAsNumbers) {
  using S = Settings;
  // Four rows leave out the last field, zeroTurnsOff, and so take its default.
  const NumericRule expected[] = {
      {&S::passphrase_attempts_value, 1, 9, 1805},       {&S::connectscript_timeout_value, 0, 99, 1806},
      {&S::disconnectscript_timeout_value, 1, 99, 1807}, {&S::preconnectscript_timeout_value, 1, 99, 1808},
      {&S::stall_seconds_value, 10, 3600, 1564, true},
  };
  constexpr std::size_t kNumbers = std::size(expected);
  const auto& rules = SettingRules();
  for (std::size_t i = 0; i < kSettingCount - kNumbers; ++i) EXPECT_FALSE(rules[i].numeric) << rules[i].valueName;
  for (std::size_t i = 0; i < kNumbers; ++i) {
    // With the 24 rows listed in the test above and 5 numbers, i = 0 gives index 19, which is
    // passphrase_attempts.
    const auto& numeric = rules[kSettingCount - kNumbers + i].numeric;
    // Stops the test when the check is absent, because the next lines dereference it.
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->value, expected[i].value);
    EXPECT_EQ(numeric->min, expected[i].min);
    EXPECT_EQ(numeric->max, expected[i].max);
    EXPECT_EQ(numeric->messageId, expected[i].messageId);
    EXPECT_EQ(numeric->zeroTurnsOff, expected[i].zeroTurnsOff);
  }
}

// The folder is 255 letters and a backslash, 256 characters, so 3 of the 259 are left and "config"
// is cut to "con".
TEST(SettingRules, DefaultsBuiltFromAFolderStopAt259Characters) {
  const std::string longInstallDir = std::string(255, 'd') + "\\";
  const std::string text = DefaultSettingText(SettingRules()[0], longInstallDir, kWindowsDir);
  EXPECT_EQ(text, longInstallDir + "con");
}

struct NumberCase {
  const char* text;
  int min;
  int max;
  std::optional<int> expected;
};

// The whole text has to be a number: one leading sign and leading zeros are fine, while blanks, a
// bare sign, trailing letters and hex are refused. Both ends of the range belong to it. A number
// with too many digits for an int gives no value instead of wrapping or being clamped into the
// range.
TEST(ParseSettingNumber, AcceptsSignedDecimalsWithinTheRange) {
  const NumberCase cases[] = {
      {"1", 1, 9, 1},        {"9", 1, 9, 9},         {"0", 1, 9, std::nullopt},  {"10", 1, 9, std::nullopt},
      {"x", 1, 9, {}},       {"", 1, 9, {}},         {" 3", 1, 9, {}},           {"3 ", 1, 9, {}},
      {"-", 1, 9, {}},       {"+", 1, 9, {}},        {"+3", 1, 9, 3},            {"03", 1, 9, 3},
      {"3x", 1, 9, {}},      {"0x3", 1, 9, {}},      {"0", 0, 99, 0},            {"99", 0, 99, 99},
      {"100", 0, 99, {}},    {"-1", 0, 99, {}},      {"-0", 0, 99, 0},           {"0", 1, 99, {}},
      {"1", 1, 99, 1},       {"-5", -9, 9, -5},      {"99999999999999999999", 0, 99, {}},
      {"-99999999999999999999", -99, 99, {}},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(ParseSettingNumber(c.text, c.min, c.max), c.expected)
        << '"' << c.text << "\" in " << c.min << ".." << c.max;
  }
}

// A setting whose 0 means "off" takes 0 and its range, and nothing between or beyond.
TEST(ParseSettingNumber, ZeroTurnsOffBesideTheRange) {
  // The two rules differ in zeroTurnsOff alone, so any difference between the result columns comes
  // from that flag. Zero is judged by value, not by spelling: "-0" and "000" switch off as "0"
  // does.
  const NumericRule stall{&Settings::stall_seconds_value, 10, 3600, 1564, true};
  const NumericRule plain{&Settings::stall_seconds_value, 10, 3600, 1564};
  const struct {
    const char* text;
    std::optional<int> withOff;
    std::optional<int> plain;
  } cases[] = {
      {"0", 0, {}},   {"-0", 0, {}},   {"000", 0, {}},       {"1", {}, {}},    {"9", {}, {}},
      {"10", 10, 10}, {"30", 30, 30},  {"3600", 3600, 3600}, {"3601", {}, {}}, {"-10", {}, {}},
      {"", {}, {}},   {"off", {}, {}}, {"0x", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseSettingNumber(c.text, stall), c.withOff) << '"' << c.text << '"';
    EXPECT_EQ(ParseSettingNumber(c.text, plain), c.plain) << '"' << c.text << '"';
  }
}

// Applying it to a finished path changes nothing, so a second call does no harm.
TEST(WithTrailingBackslash, AddsOneOnlyWhenMissing) {
  EXPECT_EQ(WithTrailingBackslash("C:\\CorVix"), "C:\\CorVix\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\CorVix\\"), "C:\\CorVix\\");
}

}  // namespace
}  // namespace corvix
