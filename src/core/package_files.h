#pragma once
// What a configuration package puts into the configuration folder: every file entry lands directly in
// the folder under the last component of its stored name, and a later entry of the same name replaces
// an earlier one. A name that could reach outside the folder or that Windows cannot hold as a plain file
// makes the whole package unusable.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip_archive.h"

namespace corvix {

// The last component of a stored name ("/" and "\" both separate); empty for a folder entry.
std::string_view LastNameComponent(std::string_view storedName);

// Whether a folder entry: the stored name ends in a separator.
bool IsFolderEntry(std::string_view storedName);

// Whether `name` is an ordinary Windows file name: not empty, not "." or "..", no control characters, none
// of <>:"/\|?*, no trailing blank or dot, and no device name (CON, NUL, COM1, LPT1... with or without an
// extension).
bool IsPlainFileName(std::string_view name);

struct PackageFile {
  std::string name;
  std::string data;
};

struct PackagePlan {
  bool good = false;
  std::string badName;  // the stored name that made the package unusable, when there was one
  std::vector<PackageFile> files;
};

// The files of a good archive, in archive order with later duplicates (letter case ignored, as the file
// system does) in the place of earlier ones. The archive's data is moved into the plan.
PackagePlan PlanPackageFiles(ZipArchive&& archive);

}  // namespace corvix
