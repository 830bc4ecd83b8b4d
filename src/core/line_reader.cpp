#include "line_reader.h"

#include <algorithm>
#include <cstring>

namespace corvix {

DaemonLineBuffer::DaemonLineBuffer() : bytes_(kMaxWholeLine + kDaemonReadBlock, '\0') {}

bool DaemonLineBuffer::TakeLine(std::string& line) {
  const char* begin = bytes_.data() + start_;
  const std::size_t size = end_ - start_;
  // The line end of the longest whole line stands just behind it.
  const std::size_t searched = std::min(size, kMaxWholeLine + 1);
  const auto* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', searched));
  if (lineFeed) {
    std::size_t length = static_cast<std::size_t>(lineFeed - begin);
    start_ += length + 1;
    if (length > 0 && begin[length - 1] == '\r') --length;
    line.assign(begin, length);
    lastWhole_ = !insideLongText_;
    insideLongText_ = false;
  } else if (size > kMaxWholeLine) {
    // Text this long without a line end is taken as it is, so reading can go on; its pieces, up to the
    // line end that closes it, are no lines of the daemon's.
    start_ += kMaxWholeLine;
    line.assign(begin, kMaxWholeLine);
    lastWhole_ = false;
    insideLongText_ = true;
  } else {
    return false;
  }
  if (start_ == end_) start_ = end_ = 0;
  return true;
}

char* DaemonLineBuffer::ReadSpace() {
  if (start_ > 0) {
    std::memmove(bytes_.data(), bytes_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  return bytes_.data() + end_;
}

void DaemonLineBuffer::Append(std::string_view bytes) {
  ReadSpace();
  if (bytes_.size() - end_ < bytes.size()) bytes_.resize(end_ + bytes.size());
  std::memcpy(bytes_.data() + end_, bytes.data(), bytes.size());
  end_ += bytes.size();
}

ReadResult ReadNextLine(DaemonLineBuffer& buffer, std::string& line, const ReadChunk& read,
                        const OfferUnfinished& offerUnfinished) {
  while (!buffer.TakeLine(line)) {
    if (offerUnfinished && buffer.AtLineStart() && !buffer.CarryOver().empty()) offerUnfinished(buffer);
    std::size_t got = 0;
    const ReadResult result = read(buffer.ReadSpace(), DaemonLineBuffer::ReadRoom(), got);
    if (result != ReadResult::Line) return result;
    if (got == 0 || got > DaemonLineBuffer::ReadRoom()) return ReadResult::Failed;
    buffer.Commit(got);
  }
  return ReadResult::Line;
}

}  // namespace corvix
