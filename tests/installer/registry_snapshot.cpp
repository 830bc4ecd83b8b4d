#include "registry_snapshot.h"

#include <utility>

#include "reg_key.h"

namespace setup_test {

using corvix::win::RegKey;

namespace {
constexpr REGSAM kView = KEY_WOW64_64KEY;
}

RegistrySnapshot::RegistrySnapshot(HKEY root, std::string path)
    : root_(root), path_(std::move(path)), saved_(Read(root, path_)) {}

RegistrySnapshot::~RegistrySnapshot() {
  RegDeleteTreeA(root_, path_.c_str());
  RegDeleteKeyExA(root_, path_.c_str(), kView, 0);
  if (!saved_) return;
  // The saved name is the whole path below the root: Write creates every missing level.
  Write(root_, *saved_);
}

std::unique_ptr<RegistrySnapshot::Key> RegistrySnapshot::Read(HKEY parent, const std::string& name) {
  RegKey key;
  if (key.Open(parent, name.c_str(), KEY_READ | kView) != ERROR_SUCCESS) return nullptr;
  auto snapshot = std::make_unique<Key>();
  snapshot->name = name;
  for (DWORD index = 0;; ++index) {
    char valueName[16384];
    DWORD nameSize = sizeof valueName;
    DWORD type = REG_NONE;
    DWORD dataSize = 0;
    if (RegEnumValueA(key.get(), index, valueName, &nameSize, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS) {
      break;
    }
    Value value{valueName, type, std::vector<BYTE>(dataSize)};
    DWORD readSize = dataSize;
    if (RegQueryValueExA(key.get(), valueName, nullptr, &type, value.data.data(), &readSize) == ERROR_SUCCESS) {
      value.data.resize(readSize);
      snapshot->values.push_back(std::move(value));
    }
  }
  for (DWORD index = 0;; ++index) {
    char childName[256];
    DWORD nameSize = sizeof childName;
    if (RegEnumKeyExA(key.get(), index, childName, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    if (auto child = Read(key.get(), childName)) snapshot->children.push_back(std::move(child));
  }
  return snapshot;
}

void RegistrySnapshot::Write(HKEY parent, const Key& saved) {
  RegKey key;
  if (key.Create(parent, saved.name.c_str(), KEY_ALL_ACCESS | kView) != ERROR_SUCCESS) return;
  for (const Value& value : saved.values) {
    RegSetValueExA(key.get(), value.name.c_str(), 0, value.type, value.data.data(),
                   static_cast<DWORD>(value.data.size()));
  }
  for (const auto& child : saved.children) Write(key.get(), *child);
}

}  // namespace setup_test
