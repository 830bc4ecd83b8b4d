/*
 * Turns a program name or a whole command setting into a full path by probing candidates through
 * the caller's fileExists. ResolveProgramSetting splits a setting into program and arguments and
 * hands each candidate to FindProgram, which tries an absolute path directly and joins a bare name
 * to the folders in order. Both routes end in ExistingProgram, and an empty string means not found
 * at each level. No state is kept between calls.
 */
#include "program_lookup.h"

namespace corvix {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A dot counts only when no separator follows it, so "C:\a.b\tool" has no extension and may still
// get ".exe".
bool HasExtension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string::npos && path.find_first_of("\\/", dot) == std::string::npos;
}

std::string ExistingProgram(const std::string& path, const FileExists& fileExists) {
  if (fileExists(path)) return path;
  if (!HasExtension(path) && fileExists(path + ".exe")) return path + ".exe";
  return {};
}

std::string InFolder(std::string folder, const std::string& name) {
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  return folder + "\\" + name;
}

}  // namespace

bool IsAbsolutePath(const std::string& path) {
  if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && IsSeparator(path[2])) return true;
  // A single leading separator is not enough: "\tool.exe" still depends on the current drive.
  return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

std::string FindProgram(const std::string& program, const std::vector<std::string>& folders,
                        const FileExists& fileExists) {
  if (program.empty()) return {};
  if (IsAbsolutePath(program)) return ExistingProgram(program, fileExists);
  // The colon is refused as well, because "C:tool.exe" is relative to the current folder of that
  // drive.
  if (program.find_first_of("\\/:") != std::string::npos) return {};
  if (program == "." || program == "..") return {};
  for (const std::string& folder : folders) {
    if (!IsAbsolutePath(folder)) continue;
    std::string found = ExistingProgram(InFolder(folder, program), fileExists);
    if (!found.empty()) return found;
  }
  return {};
}

ProgramCommand ResolveProgramSetting(const std::string& setting, const std::vector<std::string>& folders,
                                     const FileExists& fileExists) {
  if (setting.empty()) return {};
  if (setting.front() == '"') {
    const std::size_t close = setting.find('"', 1);
    const std::string program = setting.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    const std::string arguments = close == std::string::npos ? std::string() : setting.substr(close + 1);
    return {FindProgram(program, folders, fileExists), arguments};
  }
  // Cut points: the whole setting first, then each blank from the last one on.
  std::vector<std::size_t> cuts = {setting.size()};
  // Counts down from the last character to index 1, so the cuts run from longest to shortest and
  // the program part is never empty. "C:\My App\v.exe -r" is tried whole, then as "C:\My
  // App\v.exe", and only then as "C:\My".
  for (std::size_t i = setting.size(); i-- > 1;) {
    if (setting[i] == ' ') cuts.push_back(i);
  }
  for (const std::size_t end : cuts) {
    std::string found = FindProgram(setting.substr(0, end), folders, fileExists);
    if (!found.empty()) return {found, setting.substr(end)};
  }
  // Nothing was found: the program stays empty and the arguments are taken from the first blank
  // on.
  const std::size_t blank = setting.find(' ');
  return {{}, blank == std::string::npos ? std::string() : setting.substr(blank)};
}

std::vector<std::string> AbsolutePathEntries(const std::string& pathValue) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  // start may equal the size, as after a trailing ';'. substr then gives an empty entry, which
  // IsAbsolutePath drops.
  while (start <= pathValue.size()) {
    const std::size_t end = pathValue.find(';', start);
    std::string entry = pathValue.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
    if (IsAbsolutePath(entry)) entries.push_back(entry);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return entries;
}

}  // namespace corvix
