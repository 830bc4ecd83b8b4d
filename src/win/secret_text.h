#pragma once
// A typed answer (a pass phrase, a password, a challenge's code) as the bytes the daemon is sent. It owns
// its buffer outright, so no copy can hide where it cannot be wiped: no small-string buffer inside the
// object, and growth moves the bytes to a new buffer only after wiping the old one. Build a secret in place
// (Reserve once, then Append) rather than in a std::string, whose growth leaves unwiped copies behind.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace corvix::win {

// Zeroes all of a string's buffer, whatever it held, the part past its length and the buffer inside the
// object included, and leaves it empty.
inline void WipeString(std::string& text) {
  text.resize(text.capacity());
  if (!text.empty()) SecureZeroMemory(text.data(), text.size());
  text.clear();
}

class SecretText {
 public:
  SecretText() = default;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { Release(); }

  // Takes the bytes of `bytes` over; the caller's string is wiped and left empty.
  void Take(std::string&& bytes) {
    Assign(bytes);
    WipeString(bytes);
  }
  void Assign(std::string_view bytes) {
    Wipe();
    Append(bytes);
  }
  // Takes the other's buffer itself: no copy stays behind there.
  void MoveFrom(SecretText& other) {
    if (&other == this) return;
    Release();
    buffer_ = std::move(other.buffer_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }

  // Room for `capacity` bytes, so that the appends that follow stay in one buffer.
  void Reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    std::unique_ptr<char[]> bigger(new char[capacity]);
    SecureZeroMemory(bigger.get(), capacity);
    if (size_ != 0) std::memcpy(bigger.get(), buffer_.get(), size_);
    const std::size_t size = size_;
    Release();
    buffer_ = std::move(bigger);
    size_ = size;
    capacity_ = capacity;
  }
  void Append(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(Extend(bytes.size()), bytes.data(), bytes.size());
  }
  void Append(char byte) { *Extend(1) = byte; }
  // `count` more bytes at the end, zeroed, for the caller to fill.
  char* Extend(std::size_t count) {
    if (count > capacity_ - size_) Reserve(std::max(size_ + count, capacity_ * 2));
    char* place = buffer_.get() + size_;
    size_ += count;
    return place;
  }

  // Zeroes the whole buffer and empties the text; the buffer stays for the next text.
  void Wipe() {
    if (capacity_ != 0) SecureZeroMemory(buffer_.get(), capacity_);
    size_ = 0;
  }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::string_view view() const { return size_ != 0 ? std::string_view(buffer_.get(), size_) : std::string_view(); }

 private:
  void Release() {
    Wipe();
    buffer_.reset();
    capacity_ = 0;
  }

  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace corvix::win
