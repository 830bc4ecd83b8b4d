#include "line_reader.h"

#include <utility>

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

ReadResult ReadNextLine(DaemonLineBuffer& buffer, std::string& line, const ReadChunk& read,
                        const std::function<void(DaemonLineBuffer&)>& offerUnfinished) {
  char chunk[kMaxDaemonLine];
  for (;;) {
    if (!buffer.CarryOver().empty()) offerUnfinished(buffer);
    if (auto ready = buffer.TakeLine()) {
      line = std::move(*ready);
      return ReadResult::Line;
    }
    std::size_t got = 0;
    const ReadResult result = read(chunk, buffer.ReadRoom(), got);
    if (result != ReadResult::Line) return result;
    if (got == 0) return ReadResult::Failed;
    buffer.Append(std::string_view(chunk, got));
    if (auto ready = buffer.TakeLine()) {
      line = std::move(*ready);
      return ReadResult::Line;
    }
    // A carry-over that fills the buffer without a line end is taken whole, so reading can go on.
    if (auto full = buffer.TakeFullCarryOver()) {
      line = std::move(*full);
      return ReadResult::Line;
    }
  }
}

}  // namespace corvix
