#include "read_daemon_line.h"

#include "messages.h"
#include "prompts.h"

namespace corvix {

namespace {

// How long unfinished text must stay without more output before it counts as a question the daemon waits
// on. The daemon writes each of its lines whole, so only a question stays unfinished that long.
constexpr DWORD kQuietMs = 300;
// The pipe is looked at again after these pauses, the last one repeated. A read that ends inside a line
// under a flood finds the rest a moment later: short first pauses keep that moment from costing a whole
// pause, long later ones keep a daemon that waits on a question from costing a look every millisecond.
constexpr DWORD kQuietPollsMs[] = {0, 1, 2, 4, 8, 16, 20};

bool PipeHoldsOutput(HANDLE pipe) {
  DWORD available = 0;
  // A pipe that cannot be looked at counts as holding output: the read then tells why.
  return !PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0;
}

// True when the pipe stays empty for kQuietMs.
bool StaysQuiet(HANDLE pipe) {
  DWORD waited = 0;
  for (std::size_t poll = 0; waited < kQuietMs; poll += poll + 1 < std::size(kQuietPollsMs) ? 1 : 0) {
    if (PipeHoldsOutput(pipe)) return false;
    Sleep(kQuietPollsMs[poll]);
    waited += kQuietPollsMs[poll];
  }
  return !PipeHoldsOutput(pipe);
}

}  // namespace

ReadResult ReadDaemonLine(HANDLE pipe, DaemonLineBuffer& buffer, std::string& line, PromptSession* prompts) {
  // Most calls find their line in what an earlier read brought.
  if (buffer.TakeLine(line)) return ReadResult::Line;
  const auto readPipe = [pipe](char* into, std::size_t room, std::size_t& got) {
    DWORD bytesRead = 0;
    const BOOL ok = ReadFile(pipe, into, static_cast<DWORD>(room), &bytesRead, nullptr);
    got = bytesRead;
    if (ok && bytesRead > 0) return ReadResult::Line;
    return !ok && GetLastError() == ERROR_BROKEN_PIPE ? ReadResult::Closed : ReadResult::Failed;
  };
  const auto offer = [pipe, prompts](DaemonLineBuffer& unfinished) {
    if (!prompts || prompts->Offer(unfinished, false) || unfinished.CarryOver().empty()) return;
    // Unfinished text the daemon says nothing more after is a question it waits on.
    if (StaysQuiet(pipe)) prompts->Offer(unfinished, true);
  };
  const ReadResult result = ReadNextLine(buffer, line, readPipe, offer);
  if (result == ReadResult::Failed) ShowMessageById(1235);
  return result;
}

}  // namespace corvix
