// The controller's association check at every start.
#include <string>

#include "controller.h"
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

void TController::CheckFileAssociation() {
  const std::string expected = ExpectedAssociationProgram(TheSettings().exe_path, RunningProgramPath());
  if (GetAssociatedProgram(kPackageExtension) == expected) return;
  if (!IsRegistrableProgramPath(expected)) return;
  // An ordinary user may not write the classes root: the old association stays and start-up goes on.
  RegisterAssociation(kPackageExtension, expected);
}

bool TController::IsPackageArgument() const { return __argc > 1 && corvix::IsPackageArgument(__argv[1]); }

std::string TController::PackageArgument() const { return __argc > 1 ? std::string(__argv[1]) : std::string(); }

}  // namespace corvix
