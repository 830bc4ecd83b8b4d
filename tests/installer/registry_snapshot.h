#pragma once
// A registry key with its values and sub-keys, taken before a scenario changes it and put back after, so
// that the other scenarios of the same Wine prefix find the registry as they left it.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace setup_test {

class RegistrySnapshot {
 public:
  // Reads `path` under `root` in the 64-bit view; a missing key is remembered as missing.
  RegistrySnapshot(HKEY root, std::string path);
  RegistrySnapshot(const RegistrySnapshot&) = delete;
  RegistrySnapshot& operator=(const RegistrySnapshot&) = delete;
  // Restores the key as it was: deleted when it was missing, else rebuilt from the snapshot.
  ~RegistrySnapshot();

 private:
  struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
  };
  struct Key {
    std::string name;
    std::vector<Value> values;
    std::vector<std::unique_ptr<Key>> children;
  };

  static std::unique_ptr<Key> Read(HKEY parent, const std::string& name);
  static void Write(HKEY parent, const Key& key);

  HKEY root_;
  std::string path_;
  std::unique_ptr<Key> saved_;
};

}  // namespace setup_test
