/*
 * Holds one Win32 handle and closes it on destruction or when another is moved in; a move empties
 * its source, so the handle keeps a single owner.
 */
#pragma once
// Owner of a kernel handle (file, event); closes it once.
#include <windows.h>

#include <utility>

namespace fake_daemon {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  // CreateFile fails with INVALID_HANDLE_VALUE, OpenEvent with null; storing null for both lets
  // one bool test cover them.
  explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~UniqueHandle() { Close(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  void Close() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
  }

  HANDLE handle_ = nullptr;
};

}  // namespace fake_daemon
