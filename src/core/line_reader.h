#pragma once
// Splits the daemon's output into lines. The pipe is read in large blocks, so one read may hold hundreds of
// lines; they are handed out one at a time from the block. The daemon prints its prompts without a line end,
// so text left without one after a read (the carry-over) is kept for the next read and offered to the prompt
// answerers first.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace corvix {

// The longest line: a longer one comes out in pieces of this length.
constexpr std::size_t kMaxDaemonLine = 1023;
// The most one read of the pipe fetches.
constexpr std::size_t kDaemonReadBlock = 64 * 1024;

class DaemonLineBuffer {
 public:
  DaemonLineBuffer();

  // What was read but not yet returned as a line.
  std::string_view CarryOver() const { return std::string_view(bytes_.data() + start_, end_ - start_); }
  void ClearCarryOver() { start_ = end_ = 0; }

  // The next line when the carry-over holds one: the text before an LF within the first kMaxDaemonLine
  // characters (less one CR at its end), else the first kMaxDaemonLine characters whole. False when the
  // carry-over is unfinished text: no LF, and shorter than a full line.
  bool TakeLine(std::string& line);

  // Where the next read puts its bytes, and how many it may fetch (always kDaemonReadBlock). Call only
  // once TakeLine found no line; the unfinished text moves to the front first.
  char* ReadSpace();
  static constexpr std::size_t ReadRoom() { return kDaemonReadBlock; }
  // Adds `got` bytes written at ReadSpace().
  void Commit(std::size_t got) { end_ += got; }

  void Append(std::string_view bytes);

 private:
  // Unfinished text is shorter than a line, so a read always finds a whole block of room behind it.
  std::string bytes_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

enum class ReadResult { Line = 1, Closed = 0, Failed = -1 };

// Fetches at most `room` bytes into `into` (the buffer's read space: the buffer must not change meanwhile):
// Line with `got` > 0 when bytes arrived, Closed when the writer closed its end, Failed on any other error
// (an empty read included).
using ReadChunk = std::function<ReadResult(char* into, std::size_t room, std::size_t& got)>;
using OfferUnfinished = std::function<void(DaemonLineBuffer&)>;

// Reads the next line into `line`: from what an earlier read left when it holds one, else from new reads.
// Before each read, unfinished text is offered to `offerUnfinished`, which may empty it (a prompt answered,
// also one it waited for).
// Returns Closed or Failed as the read did.
ReadResult ReadNextLine(DaemonLineBuffer& buffer, std::string& line, const ReadChunk& read,
                        const OfferUnfinished& offerUnfinished);

}  // namespace corvix
