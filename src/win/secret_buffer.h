#pragma once
// Memory that holds a secret the user typed: zeroed over its whole length when made, on demand, and
// when it goes, on every path out of its scope.
#include <windows.h>

#include <type_traits>

namespace corvix::win {

template <typename T>
class SecretBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "a secret buffer holds plain bytes");

 public:
  SecretBuffer() { Wipe(); }
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  ~SecretBuffer() { Wipe(); }

  void Wipe() { SecureZeroMemory(&value_, sizeof value_); }

  T& operator*() { return value_; }
  T* operator->() { return &value_; }

 private:
  T value_;
};

}  // namespace corvix::win
