/*
 * Builds the shortcut's path, adding a backslash only when the folder does not already end in a
 * separator.
 */
#include "startup_shortcut.h"

namespace corvix {

std::string StartupShortcutPath(const std::string& startupFolder) {
  if (startupFolder.empty()) return {};
  const bool endsWithSeparator = startupFolder.back() == '\\' || startupFolder.back() == '/';
  return startupFolder + (endsWithSeparator ? "" : "\\") + kShortcutName + ".lnk";
}

}  // namespace corvix
