/*
 * Looks up and writes the open command of a file extension in the classes root. A lookup tries the
 * command key directly under the extension first, then the one under the class that the
 * extension's default value names. Registration writes its keys in order and notifies the shell
 * once all are in place.
 */
#include "program_association.h"

#include <windows.h>
#include <shlobj.h>

#include <optional>

#include "file_association.h"
#include "reg_key.h"

namespace corvix {

namespace {

constexpr DWORD kMaxValueBytes = 4096;

// The key's default value as text; nothing when the key does not open (read access is enough: an
// ordinary user may read the classes root but not change it).
std::optional<std::string> ReadDefaultValue(const std::string& path) {
  win::RegKey key;
  if (key.Open(HKEY_CLASSES_ROOT, path.c_str(), KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
  std::string value(kMaxValueBytes, '\0');
  DWORD type = 0;
  DWORD size = kMaxValueBytes - 1;
  if (RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    // An empty string, unlike nullopt, says the key exists, so GetAssociatedProgram does not go on
    // to the class.
    return std::string();
  }
  value.resize(size);
  // The stored size usually counts the terminator, and the data may lack one, so the text ends at
  // the first NUL or at the full size.
  value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
  return value;
}

bool WriteKey(const AssociationKey& entry) {
  win::RegKey key;
  if (key.Create(HKEY_CLASSES_ROOT, entry.path.c_str(), KEY_SET_VALUE) != ERROR_SUCCESS) return false;
  if (!entry.hasValue) return true;
  return RegSetValueExA(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.value.c_str()),
                        static_cast<DWORD>(entry.value.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace

std::string GetAssociatedProgram(const std::string& extension) {
  std::optional<std::string> command = ReadDefaultValue(ExtensionCommandKey(extension));
  if (!command) {
    const std::optional<std::string> className = ReadDefaultValue(ExtensionKey(extension));
    if (className && !className->empty()) command = ReadDefaultValue(ClassCommandKey(*className));
  }
  return command ? CleanAssociatedCommand(*command) : std::string();
}

bool RegisterAssociation(const std::string& extension, const std::string& programPath) {
  for (const AssociationKey& entry : AssociationKeys(extension, programPath)) {
    // The first failure ends the loop, and the shell is not notified.
    if (!WriteKey(entry)) return false;
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return true;
}

}  // namespace corvix
