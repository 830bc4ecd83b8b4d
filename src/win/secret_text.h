#pragma once
// A typed answer (a pass phrase, a password, a challenge's code) as the bytes the daemon is sent. Its memory
// is zeroed whenever the text is replaced or goes.
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

namespace corvix::win {

class SecretText {
 public:
  SecretText() = default;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { Wipe(); }

  // Takes `bytes` over without a copy; the caller's string is left empty.
  void Take(std::string&& bytes) {
    Wipe();
    bytes_.swap(bytes);
  }
  void Assign(std::string_view bytes) {
    Wipe();
    bytes_.reserve(bytes.size());
    bytes_.assign(bytes.data(), bytes.size());
  }
  void MoveFrom(SecretText& other) {
    Wipe();
    bytes_.swap(other.bytes_);
  }

  void Wipe() {
    if (!bytes_.empty()) SecureZeroMemory(bytes_.data(), bytes_.size());
    bytes_.clear();
  }

  bool empty() const { return bytes_.empty(); }
  std::size_t size() const { return bytes_.size(); }
  std::string_view view() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace corvix::win
