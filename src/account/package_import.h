#pragma once
// A configuration package the program was started with, brought into the configuration folder.
#include <string>

namespace corvix {

// Whether the program's first argument is a package, and that argument.
bool StartedWithPackage();
std::string StartingPackagePath();

// Asks before replacing; then reads and checks the whole package and writes its files beside `folder`
// before any file of the folder is deleted, so a damaged package or a full disk leaves it as it was.
void ImportPackage(const std::string& packagePath, const std::string& folder);

}  // namespace corvix
