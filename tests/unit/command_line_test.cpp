/*
 * Tests how ParseArguments turns a command line into settings and an outcome: go on, show a
 * message or show the usage text. Arguments are taken from left to right and applied as they are
 * met, so what stands before a faulty one has already changed the settings. A package file as the
 * first argument ends the reading at once. IsWriteSettingsRun is a separate check of the whole
 * line for a single option.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include "text.h"

namespace corvix {
namespace {

using Kind = CommandLineOutcome::Kind;

// Handed to ParseArguments, which leaves it to the caller to say what a package is. The tests
// therefore need no real file.
bool IsPackage(const std::string& argument) { return Contains(argument, ".corvix"); }

struct Parsed {
  Settings settings;
  CommandLineOutcome outcome;
};

Parsed Parse(std::vector<std::string> arguments) {
  // The program's own path comes first, as on a real command line, so the cases list just what
  // follows it.
  arguments.insert(arguments.begin(), "C:\\CorVix\\bin\\corvixgui.exe");
  Parsed parsed;
  parsed.outcome = ParseArguments(parsed.settings, arguments, IsPackage);
  return parsed;
}

// Gives c0.ovpn, c1.ovpn and so on, each behind its own --connect, to reach the limit of 50 and go
// one past it.
std::vector<std::string> ManyConnects(int count) {
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    arguments.push_back("--connect");
    arguments.push_back("c" + std::to_string(i) + ".ovpn");
  }
  return arguments;
}

struct OutcomeCase {
  const char* label;
  std::vector<std::string> arguments;
  Kind kind;
  // Compared only when something is to be shown; for Continue the value in the table has no
  // effect.
  std::uint16_t messageId;
  MessageArgs messageArgs;
  int exitCode;
  // True when the first argument is a package. The same file behind other options is refused as a
  // stray argument.
  bool packageFirst;
};

// An option lacks its parameter when the line ends or when another option follows, as in --connect
// --exe_path; an empty string does count as a parameter. A single dash makes no option, so -help
// is reported like any stray argument with 1403, while an unknown name after two dashes gives
// 1404. Option names are case-sensitive, and --help ends the reading, so the --bogus behind it is
// not reported.
TEST(ParseArguments, EndsOrGoesOnAsEachArgumentDemands) {
  const OutcomeCase cases[] = {
      {"no arguments", {}, Kind::Continue, 0, {}, 0, false},
      {"two connects", {"--connect", "a.ovpn", "--connect", "b.conf"}, Kind::Continue, 0, {}, 0, false},
      {"connect last", {"--connect"}, Kind::ShowMessage, 1404, {std::string("connect")}, 0, false},
      {"connect then option",
       {"--connect", "--exe_path", "x"},
       Kind::ShowMessage,
       1404,
       {std::string("connect")},
       0,
       false},
      {"override without parameter", {"--log_dir"}, Kind::ShowMessage, 1404, {std::string("log_dir")}, 0, false},
      {"second plain argument",
       {"--exe_path", "a.exe", "b.exe"},
       Kind::ShowMessage,
       1403,
       {std::string("b.exe")},
       0,
       false},
      {"one dash", {"-help"}, Kind::ShowMessage, 1403, {std::string("-help")}, 0, false},
      {"capital letter", {"--Help"}, Kind::ShowMessage, 1404, {std::string("Help")}, 0, false},
      {"unknown option", {"--verbose", "1"}, Kind::ShowMessage, 1404, {std::string("verbose")}, 0, false},
      {"no option for this setting",
       {"--disconnect_on_suspend", "1"},
       Kind::ShowMessage,
       1404,
       {std::string("disconnect_on_suspend")},
       0,
       false},
      {"dashes alone", {"--"}, Kind::ShowMessage, 1404, {std::string("")}, 0, false},
      {"help", {"--help"}, Kind::ShowUsage, 1401, {}, 2, false},
      {"help after options", {"--allow_edit", "0", "--help", "--bogus"}, Kind::ShowUsage, 1401, {}, 2, false},
      {"package first", {"C:\\in\\office.corvix", "--bogus", "x"}, Kind::Continue, 0, {}, 0, true},
      {"package second",
       {"--allow_edit", "0", "C:\\in\\office.corvix"},
       Kind::ShowMessage,
       1403,
       {std::string("C:\\in\\office.corvix")},
       0,
       false},
      {"empty parameter", {"--exe_path", "", "--allow_edit", "1"}, Kind::Continue, 0, {}, 0, false},
      {"fifty connects", ManyConnects(50), Kind::Continue, 0, {}, 0, false},
      {"fifty-one connects", ManyConnects(51), Kind::ShowMessage, 1201, {std::int64_t{50}}, 1, false},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.label);
    const CommandLineOutcome outcome = Parse(c.arguments).outcome;
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.packageFirst, c.packageFirst);
    if (c.kind == Kind::Continue) continue;
    EXPECT_EQ(outcome.messageId, c.messageId);
    // For the usage text just the message id is compared, not the arguments.
    if (c.kind == Kind::ShowMessage) {
      EXPECT_EQ(outcome.messageArgs, c.messageArgs);
    }
  }
}

TEST(ParseArguments, KeepsConnectNamesInTheOrderGiven) {
  const Parsed parsed = Parse({"--connect", "office.ovpn", "--connect", "home.conf"});
  EXPECT_EQ(parsed.settings.connect_list, (std::vector<std::string>{"office.ovpn", "home.conf"}));
  EXPECT_EQ(parsed.settings.connect_count, 2);

  // The fifty-first name ends the parsing, but the first fifty, c0 to c49, stay in the settings
  // and the count agrees with the list.
  const Parsed tooMany = Parse(ManyConnects(51));
  EXPECT_EQ(tooMany.settings.connect_count, 50);
  ASSERT_EQ(tooMany.settings.connect_list.size(), 50u);
  EXPECT_EQ(tooMany.settings.connect_list.back(), "c49.ovpn");
}

struct OverrideCase {
  const char* option;
  // A pointer to member, so that one table can pair each option with the field it must fill.
  std::string Settings::*field;
};

// Each option is given alone, so its field must hold the value and the other fields in the table
// must still be empty. That catches two options that were wired to the same field or swapped.
TEST(ParseArguments, EachOverrideWritesItsOwnField) {
  using S = Settings;
  const OverrideCase cases[] = {
      {"exe_path", &S::exe_path},
      {"config_dir", &S::config_dir},
      {"ext_string", &S::ext_string},
      {"log_dir", &S::log_dir},
      {"priority_string", &S::priority_string},
      {"append_string", &S::append_string},
      {"log_viewer", &S::log_viewer},
      {"editor", &S::editor},
      {"allow_edit", &S::allow_edit},
      {"allow_service", &S::allow_service},
      {"allow_password", &S::allow_password},
      {"allow_proxy", &S::allow_proxy},
      {"show_balloon", &S::show_balloon},
      {"service_only", &S::service_only},
      {"show_script_window", &S::show_script_window},
      {"silent_connection", &S::silent_connection},
      {"passphrase_attempts", &S::passphrase_attempts},
      {"connectscript_timeout", &S::connectscript_timeout},
      {"disconnectscript_timeout", &S::disconnectscript_timeout},
      {"preconnectscript_timeout", &S::preconnectscript_timeout},
      {"stall_seconds", &S::stall_seconds},
      {"daemon_start", &S::daemon_start},
  };
  for (const OverrideCase& c : cases) {
    // The same "7" serves for paths, switches and numbers: the parser stores the text and does not
    // judge whether it suits the setting.
    const Parsed parsed = Parse({std::string("--") + c.option, "7"});
    EXPECT_EQ(parsed.outcome.kind, Kind::Continue) << c.option;
    EXPECT_EQ(parsed.settings.*c.field, "7") << c.option;
    for (const OverrideCase& other : cases) {
      if (other.field != c.field) {
        EXPECT_EQ(parsed.settings.*other.field, "") << c.option << " wrote " << other.option;
      }
    }
  }
}

// A parameter that is too long is cut without a message. The fields tried here hold from one
// character, for a switch, up to 259 for a path.
TEST(ParseArguments, CutsParametersToTheFieldCapacity) {
  const std::string longPath(300, 'p');
  const Parsed parsed =
      Parse({"--allow_edit", "10", "--connectscript_timeout", "12345", "--ext_string", "abcdefghijklmnopq",
             "--priority_string", std::string(70, 'P'), "--exe_path", longPath, "--stall_seconds", "360000"});
  // "10" loses its second digit and becomes "1", a different value that looks valid.
  EXPECT_EQ(parsed.settings.allow_edit, "1");
  // Three digits are kept, so 12345 turns into 123 and is not refused as too large.
  EXPECT_EQ(parsed.settings.connectscript_timeout, "123");
  // Cut to five digits, a number beyond the range stays beyond it.
  EXPECT_EQ(parsed.settings.stall_seconds, "36000");
  EXPECT_EQ(parsed.settings.ext_string, "abcdefghijklmno");
  EXPECT_EQ(parsed.settings.priority_string, std::string(63, 'P'));
  EXPECT_EQ(parsed.settings.exe_path, longPath.substr(0, 259));
}

// Nothing is rolled back when the parsing ends early: the switch before --help and the directory
// before the unknown option both stay set.
TEST(ParseArguments, AppliesOptionsMetBeforeAnEnd) {
  EXPECT_EQ(Parse({"--allow_edit", "0", "--help"}).settings.allow_edit, "0");
  EXPECT_EQ(Parse({"--log_dir", "C:\\logs", "--bogus", "1"}).settings.log_dir, "C:\\logs");
  const Parsed package = Parse({"C:\\in\\office.corvix", "--allow_edit", "0"});
  // The option behind the package was not read, so the field is as empty as before.
  EXPECT_EQ(package.settings.allow_edit, "");
}

}  // namespace
}  // namespace corvix

namespace corvix {
namespace {

// The option must be the one argument after the program's path, spelled exactly so. Beside
// --connect it does not count, whether it stands before or after it.
TEST(IsWriteSettingsRun, OnlyTheOptionAlone) {
  const struct {
    std::vector<std::string> args;
    bool expected;
  } cases[] = {
      {{"corvixgui.exe", "--write-settings"}, true},
      {{"corvixgui.exe"}, false},
      {{"corvixgui.exe", "--write-settings", "--connect", "a.ovpn"}, false},
      {{"corvixgui.exe", "--connect", "--write-settings"}, false},
      {{"corvixgui.exe", "--WRITE-SETTINGS"}, false},
  };
  // The number of arguments in the message helps to find the failing case, though two pairs of
  // cases share the same count.
  for (const auto& c : cases) EXPECT_EQ(IsWriteSettingsRun(c.args), c.expected) << c.args.size();
}

}  // namespace
}  // namespace corvix
