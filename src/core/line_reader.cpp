#include "line_reader.h"

namespace corvix {

std::optional<std::string> DaemonLineBuffer::TakeLine() {
  const std::size_t lineFeed = carry_.find('\n');
  if (lineFeed == std::string::npos) return std::nullopt;
  std::string line = carry_.substr(0, lineFeed);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  carry_.erase(0, lineFeed + 1);
  return line;
}

std::optional<std::string> DaemonLineBuffer::TakeFullCarryOver() {
  if (carry_.size() < kMaxDaemonLine) return std::nullopt;
  std::string line;
  line.swap(carry_);
  return line;
}

void DaemonLineBuffer::Append(std::string_view bytes) { carry_.append(bytes); }

}  // namespace corvix
