/*
 * Holds one service handle, passes it on by move and closes it once, on reset, on replacement or
 * at destruction.
 */
#pragma once
// RAII owner of a service manager or service handle.
#include <windows.h>

#include <utility>

namespace corvix::win {

class ScHandle {
 public:
  ScHandle() = default;
  explicit ScHandle(SC_HANDLE handle) : handle_(handle) {}
  ScHandle(const ScHandle&) = delete;
  ScHandle& operator=(const ScHandle&) = delete;
  ScHandle(ScHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ScHandle& operator=(ScHandle&& other) noexcept {
    // Without this check a self-move would close the handle in reset and leave the object holding
    // null.
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~ScHandle() { reset(); }

  SC_HANDLE get() const { return handle_; }
  void reset() {
    if (handle_) CloseServiceHandle(handle_);
    handle_ = nullptr;
  }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  SC_HANDLE handle_ = nullptr;
};

}  // namespace corvix::win
