#pragma once
// The "--option value" command line: --help, --connect NAME and overrides of the registry settings.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "message_format.h"
#include "settings.h"

namespace corvix {

struct CommandLineOutcome {
  enum class Kind {
    Continue,     // every argument was taken (or parsing stopped at a package file in first place)
    ShowUsage,    // --help: show message 1401 titled 1402, exit code 2
    ShowMessage,  // an error: show messageId with messageArgs, then end with exitCode
  };
  Kind kind = Kind::Continue;
  bool packageFirst = false;  // the first argument names a configuration package
  std::uint16_t messageId = 0;
  MessageArgs messageArgs;
  int exitCode = 0;
};

// The setup runs the program once, elevated, with only this option: it writes
// the default of every setting missing from the registry and ends (exit code 0,
// or 1 when a setting cannot be written), so that a user without the right to
// write the settings key can start it afterwards.
inline constexpr const char* kWriteSettingsOption = "--write-settings";
bool IsWriteSettingsRun(const std::vector<std::string>& args);

// `args` holds the program path first, then the arguments. `isPackageArgument`
// tells whether an argument names a configuration package. Options are applied
// to `settings` as they are met.
CommandLineOutcome ParseArguments(Settings& settings, const std::vector<std::string>& args,
                                  const std::function<bool(const std::string&)>& isPackageArgument);

}  // namespace corvix
