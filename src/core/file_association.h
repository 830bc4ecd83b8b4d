#pragma once
// The package file type's association: the keys and values that make the shell open a package with the
// program, and reading back which program a registered open command names.
#include <string>
#include <string_view>
#include <vector>

namespace corvix {

inline constexpr const char* kPackageExtension = "corvix";

// The program named by a registered open command: everything from the first "%" on is dropped, then one
// leading and one trailing double quote, then trailing blanks and double quotes.
std::string CleanAssociatedCommand(std::string_view command);

// The program the association should name: the folder of the daemon's path (with its backslash)
// followed by the file name of the running program.
std::string ExpectedAssociationProgram(std::string_view exePath, std::string_view runningProgram);

// Whether a path may go into an open command: not empty, and free of the quotes and "%" that would
// change how the shell splits or expands the command.
bool IsRegistrableProgramPath(std::string_view programPath);

// One key under the classes root and its default value; `hasValue` false for a key created empty.
struct AssociationKey {
  std::string path;
  bool hasValue = true;
  std::string value;
};

// The keys to write, in order, for `extension` opened by `programPath`.
std::vector<AssociationKey> AssociationKeys(std::string_view extension, std::string_view programPath);

// Keys read to find the registered program: the extension's own command, then its class's command.
std::string ExtensionCommandKey(std::string_view extension);
std::string ExtensionKey(std::string_view extension);
std::string ClassCommandKey(std::string_view className);

}  // namespace corvix
