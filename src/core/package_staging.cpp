/*
 * Works out the path from text alone; nothing is looked up or created on disk.
 */
#include "package_staging.h"

namespace corvix {

std::string StagingFolderFor(std::string_view configFolder, std::string_view uniqueSuffix) {
  std::string_view folder = configFolder;
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.remove_suffix(1);
  const std::size_t separator = folder.find_last_of("\\/");
  // For "C:\" the trimmed text is "C:", which has no separator left, so the staging folder goes
  // inside: "C:\.corvix-import-7" for suffix "7".
  bool hasParent = separator != std::string_view::npos && folder.find_first_not_of("\\/") < separator;
  // A share's root ("\\server\share") has no parent folder either.
  if (hasParent && folder.starts_with("\\\\")) {
    const std::size_t share = folder.find_first_of("\\/", 2);
    hasParent = share != std::string_view::npos && share < separator;
  }
  const std::string staging = ".corvix-import-" + std::string(uniqueSuffix);
  // No separator is added, which makes the result a sibling: "C:\cfg\" gives
  // "C:\cfg.corvix-import-7".
  if (hasParent) return std::string(folder) + staging;
  return std::string(folder) + "\\" + staging;
}

}  // namespace corvix
