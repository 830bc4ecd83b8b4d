/*
 * Works out, as plain strings, what ties a file extension to a program; nothing here reads or
 * writes the registry itself. The extension's key holds a class name, and the class's keys hold
 * the icon and the open command. CleanAssociatedCommand goes the other way, from a command back to
 * the program path.
 */
#include "file_association.h"

namespace corvix {

namespace {
constexpr std::string_view kOpenCommandKey = "\\shell\\open\\command";
}

std::string CleanAssociatedCommand(std::string_view command) {
  // The command "C:\a.exe" "%1" is first cut before the percent sign; the steps below then strip
  // the quotes and the blank, which leaves C:\a.exe. Without a percent sign the whole command is
  // kept.
  std::string text(command.substr(0, command.find('%')));
  if (!text.empty() && text.front() == '"') text.erase(0, 1);
  if (!text.empty() && text.back() == '"') text.pop_back();
  while (!text.empty() && (text.back() == ' ' || text.back() == '"')) text.pop_back();
  return text;
}

std::string ExpectedAssociationProgram(std::string_view exePath, std::string_view runningProgram) {
  const std::size_t folderEnd = exePath.rfind('\\');
  // A path without a backslash gives an empty folder, so the result is the bare file name.
  const std::string_view folder = folderEnd == std::string_view::npos ? std::string_view() : exePath.substr(0, folderEnd + 1);
  const std::size_t nameStart = runningProgram.find_last_of("\\/");
  const std::string_view name = nameStart == std::string_view::npos ? runningProgram : runningProgram.substr(nameStart + 1);
  return std::string(folder) + std::string(name);
}

bool IsRegistrableProgramPath(std::string_view programPath) {
  return !programPath.empty() && programPath.find_first_of("\"%") == std::string_view::npos;
}

std::vector<AssociationKey> AssociationKeys(std::string_view extension, std::string_view programPath) {
  // The extension "corvix" gives the class "corvixfile".
  const std::string className = std::string(extension) + "file";
  const std::string program(programPath);
  return {
      {ExtensionKey(extension), true, className},
      {className, false, {}},
      {className + "\\DefaultIcon", true, program + ",0"},
      {className + std::string(kOpenCommandKey), true, "\"" + program + "\" \"%1\""},
  };
}

std::string ExtensionCommandKey(std::string_view extension) {
  return ExtensionKey(extension) + std::string(kOpenCommandKey);
}

std::string ExtensionKey(std::string_view extension) {
  std::string key = ".";
  key.append(extension);
  return key;
}

std::string ClassCommandKey(std::string_view className) { return std::string(className) + std::string(kOpenCommandKey); }

}  // namespace corvix
