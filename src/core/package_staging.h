#pragma once
// Where a package is unpacked before it replaces the configuration folder's files: a folder beside the
// configuration folder (same volume, so the files move in without copying, and outside the folder whose
// files the import deletes). A folder with no parent to stand beside (a drive's root) holds it inside.
#include <string>
#include <string_view>

namespace corvix {

std::string StagingFolderFor(std::string_view configFolder, std::string_view uniqueSuffix);

}  // namespace corvix
