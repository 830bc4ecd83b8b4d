#include "read_daemon_line.h"

#include <algorithm>

#include "management_channel.h"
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
template <typename Pause>
bool StaysQuiet(HANDLE pipe, Pause&& pause) {
  DWORD waited = 0;
  for (std::size_t poll = 0; waited < kQuietMs; poll += poll + 1 < std::size(kQuietPollsMs) ? 1 : 0) {
    if (PipeHoldsOutput(pipe)) return false;
    pause(kQuietPollsMs[poll]);
    waited += kQuietPollsMs[poll];
  }
  return !PipeHoldsOutput(pipe);
}

template <typename Pause>
ReadResult ReadLine(HANDLE pipe, DaemonLineBuffer& buffer, std::string& line, PromptSession* prompts,
                    const ReadChunk& readPipe, Pause&& pause) {
  // Most calls find their line in what an earlier read brought.
  if (buffer.TakeLine(line)) return ReadResult::Line;
  const auto offer = [pipe, prompts, &pause](DaemonLineBuffer& unfinished) {
    if (!prompts || prompts->Offer(unfinished, false) || unfinished.CarryOver().empty()) return;
    // Unfinished text the daemon says nothing more after is a question it waits on.
    if (StaysQuiet(pipe, pause)) prompts->Offer(unfinished, true);
  };
  const ReadResult result = ReadNextLine(buffer, line, readPipe, offer);
  if (result == ReadResult::Failed) ShowMessageById(1235);
  return result;
}

ReadResult ReadEnd(BOOL ok, DWORD bytesRead) {
  if (ok && bytesRead > 0) return ReadResult::Line;
  return !ok && GetLastError() == ERROR_BROKEN_PIPE ? ReadResult::Closed : ReadResult::Failed;
}

}  // namespace

ReadResult ReadDaemonLine(HANDLE pipe, DaemonLineBuffer& buffer, std::string& line, PromptSession* prompts) {
  const auto readPipe = [pipe](char* into, std::size_t room, std::size_t& got) {
    DWORD bytesRead = 0;
    const BOOL ok = ReadFile(pipe, into, static_cast<DWORD>(room), &bytesRead, nullptr);
    got = bytesRead;
    return ReadEnd(ok, bytesRead);
  };
  return ReadLine(pipe, buffer, line, prompts, readPipe, [](DWORD ms) { Sleep(ms); });
}

RunOutputReader::RunOutputReader(HANDLE pipe, ManagementChannel& channel)
    : pipe_(pipe), channel_(channel), readDone_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

ReadResult RunOutputReader::Next(DaemonLineBuffer& buffer, std::string& line, PromptSession* prompts) {
  const auto readPipe = [this](char* into, std::size_t room, std::size_t& got) { return Read(into, room, got); };
  return ReadLine(pipe_, buffer, line, prompts, readPipe, [this](DWORD ms) { Pause(ms); });
}

ReadResult RunOutputReader::Read(char* into, std::size_t room, std::size_t& got) {
  got = 0;
  if (!readDone_) return ReadResult::Failed;
  // Under a flood every read finishes at once: the channel is served between them all the same.
  const HANDLE channelEvent = channel_.Event();
  if (channel_.WaitMs() == 0 || (channelEvent && WaitForSingleObject(channelEvent, 0) == WAIT_OBJECT_0)) {
    channel_.Serve();
  }
  OVERLAPPED overlapped = {};
  overlapped.hEvent = readDone_.get();
  DWORD bytesRead = 0;
  if (!ReadFile(pipe_, into, static_cast<DWORD>(room), &bytesRead, &overlapped)) {
    if (GetLastError() != ERROR_IO_PENDING) return ReadEnd(FALSE, 0);
    // The read finishes only here: `into` is the line buffer's, which must not change meanwhile.
    for (;;) {
      const HANDLE events[] = {readDone_.get(), channel_.Event()};
      const DWORD count = events[1] ? 2 : 1;
      const DWORD woken = WaitForMultipleObjects(count, events, FALSE, channel_.WaitMs());
      if (woken == WAIT_OBJECT_0) break;
      if (woken == WAIT_FAILED) {
        CancelIo(pipe_);
        GetOverlappedResult(pipe_, &overlapped, &bytesRead, TRUE);
        return ReadResult::Failed;
      }
      channel_.Serve();
    }
  }
  const BOOL ok = GetOverlappedResult(pipe_, &overlapped, &bytesRead, FALSE);
  got = bytesRead;
  return ReadEnd(ok, bytesRead);
}

void RunOutputReader::Pause(DWORD ms) {
  const ULONGLONG until = GetTickCount64() + ms;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return;
    const DWORD wait = static_cast<DWORD>(std::min<ULONGLONG>(until - now, channel_.WaitMs()));
    if (const HANDLE event = channel_.Event()) {
      WaitForSingleObject(event, wait);
    } else {
      Sleep(wait);
    }
    channel_.Serve();
  }
}

}  // namespace corvix
