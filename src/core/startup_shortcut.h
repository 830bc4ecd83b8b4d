#pragma once
// Where the start-with-Windows shortcut lives.
#include <string>

namespace corvix {

inline constexpr const char* kShortcutName = "Corvix GUI";

// "<startup folder>\Corvix GUI.lnk"; empty when the Startup folder is unknown, so that nothing is ever
// written to or deleted from a path made of a lone backslash (the root of the current drive).
std::string StartupShortcutPath(const std::string& startupFolder);

}  // namespace corvix
