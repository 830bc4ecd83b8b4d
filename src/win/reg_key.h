/*
 * Opens or creates a registry key and closes it when the owner goes, is reset or is pointed at
 * another key.
 */
#pragma once
// RAII owner of an open registry key.
#include <windows.h>

#include <utility>

namespace corvix::win {

class RegKey {
 public:
  RegKey() = default;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  RegKey(RegKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  ~RegKey() { reset(); }

  LONG Open(HKEY root, const char* path, REGSAM access) {
    // Closes the key held so far, because the call below overwrites key_ and the old handle would
    // otherwise leak.
    reset();
    return RegOpenKeyExA(root, path, 0, access, &key_);
  }
  LONG Create(HKEY root, const char* path, REGSAM access) {
    reset();
    return RegCreateKeyExA(root, path, 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE, access, nullptr, &key_,
                           nullptr);
  }
  void reset() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }
  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace corvix::win
