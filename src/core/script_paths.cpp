/*
 * Builds a batch file's path from folder, connection name and suffix, and the quoted command line
 * that runs it.
 */
#include "script_paths.h"

#include "text.h"

namespace corvix {

std::string ScriptPath(std::string_view configDir, std::string_view configName, std::string_view suffix) {
  std::string fileName = CutText(std::string(configName) + std::string(suffix), 99);
  return CutText(std::string(configDir) + "\\" + fileName, 255);
}

std::string ScriptCommandLine(std::string_view interpreter, std::string_view scriptPath) {
  std::string commandLine = "\"";
  commandLine += interpreter;
  // For C:\my vpn\a_up.bat the part from here on reads /c ""C:\my vpn\a_up.bat"".
  commandLine += "\" /c \"\"";
  commandLine += scriptPath;
  commandLine += "\"\"";
  return commandLine;
}

}  // namespace corvix
