#pragma once
// The shell's file-type association for the package extension, under HKEY_CLASSES_ROOT.
#include <string>

namespace corvix {

// The program registered to open files of `extension`, cleaned to its bare path; empty when none.
std::string GetAssociatedProgram(const std::string& extension);

// Makes `programPath` the opener of `extension` (class key, icon, open command) and tells the shell.
// False when a key could not be written; what was written before stays.
bool RegisterAssociation(const std::string& extension, const std::string& programPath);

// Start-up: renews the package association when it names another program than this one.
void CheckFileAssociation();

}  // namespace corvix
