#pragma once
// Turns a fuzzer's bytes into the values a target needs: texts separated by zero bytes, small numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvix::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : text_(reinterpret_cast<const char*>(data), size) {}

  bool Empty() const { return pos_ >= text_.size(); }

  // The text up to the next zero byte (or the end).
  std::string Text() {
    if (Empty()) return {};
    const std::size_t end = text_.find('\0', pos_);
    const std::size_t stop = end == std::string::npos ? text_.size() : end;
    std::string field = text_.substr(pos_, stop - pos_);
    pos_ = stop + 1;
    return field;
  }

  // One byte as a number; 0 at the end.
  unsigned Byte() {
    if (Empty()) return 0;
    return static_cast<unsigned char>(text_[pos_++]);
  }

  // Every remaining text.
  std::vector<std::string> Texts(std::size_t most) {
    std::vector<std::string> texts;
    while (!Empty() && texts.size() < most) texts.push_back(Text());
    return texts;
  }

  std::string Rest() {
    std::string rest = Empty() ? std::string() : text_.substr(pos_);
    pos_ = text_.size();
    return rest;
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace corvix::fuzz

// A check that holds for every input; a failure is a crash the fuzzer reports.
#define FUZZ_ASSERT(condition) \
  do {                         \
    if (!(condition)) __builtin_trap(); \
  } while (false)
