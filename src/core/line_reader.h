#pragma once
// Splits the daemon's output into lines. The daemon prints its prompts without a line end, so what was
// read but not yet returned (the carry-over) is kept between reads and offered to the prompt answerers.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvix {

constexpr std::size_t kMaxDaemonLine = 1023;

class DaemonLineBuffer {
 public:
  const std::string& CarryOver() const { return carry_; }
  void ClearCarryOver() { carry_.clear(); }

  // The text before the first LF (less one CR at its end), when the carry-over holds an LF.
  std::optional<std::string> TakeLine();

  // A full carry-over (1023 characters without an LF) taken as one line.
  std::optional<std::string> TakeFullCarryOver();

  // How many bytes the next read may fetch.
  std::size_t ReadRoom() const { return kMaxDaemonLine - carry_.size(); }

  void Append(std::string_view bytes);

 private:
  std::string carry_;
};

}  // namespace corvix
