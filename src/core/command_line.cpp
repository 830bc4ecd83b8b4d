/*
 * Turns the argument list into changed settings or into an outcome that ends the run.
 * ParseArguments walks the arguments in pairs, CollectSlots gathers an option with what follows
 * it, and AddOption writes the value into Settings through a table of member pointers. Settings
 * change as the walk goes on, so options before a failing one stay applied. IsWriteSettingsRun
 * stands apart and has to be asked first, because ParseArguments answers that option with message
 * 1404.
 */
#include "command_line.h"

#include <array>
#include <optional>

#include "settings_rules.h"
#include "text.h"

namespace corvix {

namespace {

constexpr std::uint16_t kMessageTooManyConfigs = 1201;
constexpr std::uint16_t kMessageUsage = 1401;
constexpr std::uint16_t kMessageNoLeadingDashes = 1403;
constexpr std::uint16_t kMessageUnknownOption = 1404;
constexpr std::size_t kSlotCount = 5;

struct OverrideOption {
  const char* name;
  std::string Settings::*field;
};

constexpr std::array<OverrideOption, 22> kOverrideOptions{{
    {"exe_path", &Settings::exe_path},
    {"config_dir", &Settings::config_dir},
    {"ext_string", &Settings::ext_string},
    {"log_dir", &Settings::log_dir},
    {"priority_string", &Settings::priority_string},
    {"append_string", &Settings::append_string},
    {"log_viewer", &Settings::log_viewer},
    {"editor", &Settings::editor},
    {"allow_edit", &Settings::allow_edit},
    {"allow_service", &Settings::allow_service},
    {"allow_password", &Settings::allow_password},
    {"allow_proxy", &Settings::allow_proxy},
    {"show_balloon", &Settings::show_balloon},
    {"service_only", &Settings::service_only},
    {"show_script_window", &Settings::show_script_window},
    {"silent_connection", &Settings::silent_connection},
    {"passphrase_attempts", &Settings::passphrase_attempts},
    {"connectscript_timeout", &Settings::connectscript_timeout},
    {"disconnectscript_timeout", &Settings::disconnectscript_timeout},
    {"preconnectscript_timeout", &Settings::preconnectscript_timeout},
    {"stall_seconds", &Settings::stall_seconds},
    {"daemon_start", &Settings::daemon_start},
}};

// An option's name (slot 0) and up to four following arguments; an empty argument still counts as given.
using Slots = std::array<std::optional<std::string>, kSlotCount>;

// The registry table is the one place that knows how much each field holds.
std::size_t CapacityOf(std::string Settings::*field) {
  for (const SettingRule& rule : SettingRules()) {
    if (rule.field == field) return rule.capacity;
  }
  // Reached when no rule names the field; the value is then cut at the path limit.
  return kPathCapacity;
}

CommandLineOutcome Message(std::uint16_t id, MessageArg arg, int exitCode) {
  CommandLineOutcome outcome;
  outcome.kind = CommandLineOutcome::Kind::ShowMessage;
  outcome.messageId = id;
  outcome.messageArgs = {std::move(arg)};
  outcome.exitCode = exitCode;
  return outcome;
}

CommandLineOutcome Usage() {
  CommandLineOutcome outcome;
  outcome.kind = CommandLineOutcome::Kind::ShowUsage;
  outcome.messageId = kMessageUsage;
  outcome.exitCode = 2;
  return outcome;
}

Slots CollectSlots(const std::vector<std::string>& args, std::size_t optionIndex) {
  Slots slots;
  // The caller has checked for the leading "--", so substr(2) is in range; a bare "--" gives an
  // empty name.
  slots[0] = args[optionIndex].substr(2);
  for (std::size_t j = 1; j < kSlotCount && optionIndex + j < args.size(); ++j) {
    // A value can't itself start with "--": in "--editor --help" slot 1 stays empty, and AddOption
    // reports editor with message 1404.
    if (StartsWith(args[optionIndex + j], "--")) break;
    slots[j] = args[optionIndex + j];
  }
  return slots;
}

const OverrideOption* FindOverride(const std::string& name) {
  for (const OverrideOption& option : kOverrideOptions) {
    if (TextEquals(name, option.name)) return &option;
  }
  return nullptr;
}

// Applies one option. Returns the outcome that ends parsing, if any.
std::optional<CommandLineOutcome> AddOption(Settings& settings, const Slots& slots) {
  const std::string& name = *slots[0];
  const std::optional<std::string>& parameter = slots[1];
  // Comes before any look at the parameter, so "--help" works as the last argument.
  if (TextEquals(name, "help")) return Usage();
  // Without a name, "--connect" falls through to the table, which doesn't hold it, and ends in
  // message 1404.
  if (TextEquals(name, "connect") && parameter) {
    if (settings.connect_count >= static_cast<int>(kMaxConnections)) {
      return Message(kMessageTooManyConfigs, std::int64_t{kMaxConnections}, 1);
    }
    // Brings the list to exactly connect_count entries, so that the new name lands at that index.
    // With a count of 2 and five entries, three are dropped and the name becomes entry 2.
    settings.connect_list.resize(settings.connect_count);
    settings.connect_list.push_back(*parameter);
    ++settings.connect_count;
    return std::nullopt;
  }
  const OverrideOption* option = FindOverride(name);
  if (option == nullptr || !parameter) return Message(kMessageUnknownOption, name, 0);
  settings.*option->field = CutText(*parameter, CapacityOf(option->field));
  return std::nullopt;
}

}  // namespace

CommandLineOutcome ParseArguments(Settings& settings, const std::vector<std::string>& args,
                                  const std::function<bool(const std::string&)>& isPackageArgument) {
  // Every option takes exactly one parameter, so each step moves on by two arguments.
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (!StartsWith(args[i], "--")) {
      if (isPackageArgument(args[1])) {
        CommandLineOutcome outcome;
        outcome.packageFirst = true;
        return outcome;
      }
      return Message(kMessageNoLeadingDashes, args[i], 0);
    }
    // Only slot 1 is used, so in "--connect a b" the walk next meets "b" and stops with message
    // 1403.
    if (auto ending = AddOption(settings, CollectSlots(args, i))) return *ending;
  }
  return CommandLineOutcome{};
}

bool IsWriteSettingsRun(const std::vector<std::string>& args) {
  return args.size() == 2 && args[1] == kWriteSettingsOption;
}

}  // namespace corvix
