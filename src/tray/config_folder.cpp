/*
 * Connects the folder scan to the program's shared table and settings, the real file system and
 * the message boxes.
 */
#include "config_folder.h"

#include <windows.h>

#include "config_scan.h"
#include "globals.h"
#include "messages.h"
#include "unique_handle.h"

namespace corvix {

namespace {

std::optional<std::vector<DirEntry>> ListFolder(const std::string& folder) {
  const std::string pattern = folder + "\\*";
  WIN32_FIND_DATAA found = {};
  win::FindHandle search(FindFirstFileA(pattern.c_str(), &found));
  // A folder that cannot be searched gives nullopt, not an empty list.
  if (!search.valid()) return std::nullopt;
  std::vector<DirEntry> entries;
  do {
    entries.push_back({found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(search.get(), &found));
  return entries;
}

}  // namespace

void ScanConfigFolder() {
  // Four arguments select the other overload, so this is no recursion.
  ScanConfigFolder(TheTable(), TheSettings(), ListFolder,
                   [](std::uint16_t id, const MessageArgs& args) { ShowMessageById(id, args); });
}

}  // namespace corvix
