#pragma once
// Splits the daemon's output into lines. The pipe is read in large blocks, so one read may hold hundreds of
// lines; they are handed out one at a time from the block, each whole, so that what the program looks for
// in a line is never found in a piece of one. The daemon prints its prompts without a line end,
// so text left without one after a read (the carry-over) is kept for the next read and offered to the prompt
// answerers first.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace corvix {

// The longest line the log and the status window take: a longer one is written in pieces of this length.
constexpr std::size_t kMaxDaemonLine = 1023;
// The longest line read whole. The daemon's own lines are at most 10240 bytes with their time stamp; longer
// text without a line end is no line of the daemon's: it comes out in pieces of this length, marked as such.
constexpr std::size_t kMaxWholeLine = 16 * 1024;
// The most one read of the pipe fetches.
constexpr std::size_t kDaemonReadBlock = 64 * 1024;

class DaemonLineBuffer {
 public:
  DaemonLineBuffer();

  // What was read but not yet returned as a line.
  std::string_view CarryOver() const { return std::string_view(bytes_.data() + start_, end_ - start_); }
  void ClearCarryOver() { start_ = end_ = 0; }

  // The next line when the carry-over holds one: the text before an LF within the first kMaxWholeLine
  // characters (less one CR at its end), else the first kMaxWholeLine characters. False when the carry-over
  // is unfinished text: no LF, and at most kMaxWholeLine characters.
  bool TakeLine(std::string& line);
  // False when the line TakeLine gave last is a piece of a longer text: nothing in it is the daemon's word.
  bool LastLineWhole() const { return lastWhole_; }
  // False while the carry-over continues such a text: it holds no question of the daemon's either.
  bool AtLineStart() const { return !insideLongText_; }

  // Where the next read puts its bytes, and how many it may fetch (always kDaemonReadBlock). Call only
  // once TakeLine found no line; the unfinished text moves to the front first.
  char* ReadSpace();
  static constexpr std::size_t ReadRoom() { return kDaemonReadBlock; }
  // Adds `got` bytes written at ReadSpace().
  void Commit(std::size_t got) { end_ += got; }

  void Append(std::string_view bytes);

 private:
  // Unfinished text is at most a line, so a read always finds a whole block of room behind it.
  std::string bytes_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool lastWhole_ = true;
  bool insideLongText_ = false;
};

// Calls `take` with each piece of `line` the log and the status window take: the line itself, or pieces of
// kMaxDaemonLine characters and the rest.
template <typename Take>
void ForEachShownPiece(std::string_view line, Take&& take) {
  do {
    take(line.substr(0, kMaxDaemonLine));
    line.remove_prefix(std::min(line.size(), kMaxDaemonLine));
  } while (!line.empty());
}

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
