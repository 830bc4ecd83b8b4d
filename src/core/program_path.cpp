#include "program_path.h"

namespace corvix {

namespace {

// The system adds ".exe" to a program name without an extension; such a setting names that file.
bool HasExtension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string::npos && path.find_first_of("\\/", dot) == std::string::npos;
}

bool NamesProgram(const std::string& setting, const FileExists& fileExists) {
  if (fileExists(setting)) return true;
  return !HasExtension(setting) && fileExists(setting + ".exe");
}

}  // namespace

std::string QuoteProgramPath(const std::string& setting, const FileExists& fileExists) {
  if (setting.empty() || setting.front() == '"') return setting;
  if (!NamesProgram(setting, fileExists)) return setting;
  return '"' + setting + '"';
}

}  // namespace corvix
