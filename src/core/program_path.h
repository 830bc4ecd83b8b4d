#pragma once
// The program part of a viewer or editor command line. The setting is put in front of the file name as
// it stands, so an unquoted "C:\Program Files\X\viewer.exe" would let the system try "C:\Program.exe"
// first. When the whole setting names an existing program it is quoted; a setting that already holds
// quotes or arguments is left as the user wrote it.
#include <functional>
#include <string>

namespace corvix {

using FileExists = std::function<bool(const std::string& path)>;

std::string QuoteProgramPath(const std::string& setting, const FileExists& fileExists);

}  // namespace corvix
