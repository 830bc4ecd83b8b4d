// The association check at every start.
#include <windows.h>

#include <string>

#include "file_association.h"
#include "globals.h"
#include "package_argument.h"
#include "program_association.h"

namespace corvix {

namespace {

std::string RunningProgramPath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

void CheckFileAssociation() {
  const std::string expected = ExpectedAssociationProgram(TheSettings().exe_path, RunningProgramPath());
  if (GetAssociatedProgram(kPackageExtension) == expected) return;
  if (!IsRegistrableProgramPath(expected)) return;
  // An ordinary user may not write the classes root: the old association stays and start-up goes on.
  RegisterAssociation(kPackageExtension, expected);
}

}  // namespace corvix
