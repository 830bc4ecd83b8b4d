#pragma once
// Splits the daemon's output into lines. The daemon prints its prompts without a line end, so what was
// read but not yet returned (the carry-over) is kept between reads and offered to the prompt answerers.
#include <cstddef>
#include <functional>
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

enum class ReadResult { Line = 1, Closed = 0, Failed = -1 };

// Fetches at most `room` bytes into `into`: Line with `got` > 0 when bytes arrived, Closed when the
// writer closed its end, Failed on any other error (an empty read included).
using ReadChunk = std::function<ReadResult(char* into, std::size_t room, std::size_t& got)>;

// Reads the next line into `line`. Before each read an unfinished carry-over is offered to
// `offerUnfinished`, which may empty it (a prompt answered). Returns Closed or Failed as the read did.
ReadResult ReadNextLine(DaemonLineBuffer& buffer, std::string& line, const ReadChunk& read,
                        const std::function<void(DaemonLineBuffer&)>& offerUnfinished);

}  // namespace corvix
