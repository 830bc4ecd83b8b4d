#pragma once
// Where a program that is started comes from. A name without a folder would
// make the system look in the current folder before its own folders, and
// whoever can write there could plant a program of that name; so every program
// is started by its full path, found here in a fixed list of folders only.
#include <string>
#include <vector>

#include "program_path.h"

namespace corvix {

// A drive path ("C:\...") or a network path ("\\server\...").
bool IsAbsolutePath(const std::string& path);

// The full path of `program`: an absolute path as it stands; a bare name in the
// first of `folders` (only absolute ones count) that holds it. ".exe" is added
// to a name without an extension when only that file exists. Empty when there
// is no such file, and for a relative path with a folder in it.
std::string FindProgram(const std::string& program, const std::vector<std::string>& folders,
                        const FileExists& fileExists);

// A viewer or editor setting: the program's full path (empty when it cannot be
// found) and the arguments that follow it in the setting, with their leading
// blank.
struct ProgramCommand {
  std::string program;
  std::string arguments;
};

// A quoted setting names the program inside its quotes. An unquoted one may
// hold blanks in the path and arguments after it: the longest part up to a
// blank that names a program is taken, so an existing "C:\Program
// Files\X\viewer.exe" is never read as "C:\Program" with arguments.
ProgramCommand ResolveProgramSetting(const std::string& setting, const std::vector<std::string>& folders,
                                     const FileExists& fileExists);

// The absolute entries of a PATH value, in order; relative ones ("." or empty)
// would mean the current folder.
std::vector<std::string> AbsolutePathEntries(const std::string& pathValue);

}  // namespace corvix
