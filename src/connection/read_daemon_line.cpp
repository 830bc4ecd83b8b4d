#include "read_daemon_line.h"

#include "messages.h"
#include "prompts.h"

namespace corvix {

namespace {

// How long unfinished text must stay without more output before it counts as a question the daemon waits
// on. The daemon writes each of its lines whole, so only a question stays unfinished that long.
constexpr DWORD kQuietMs = 300;
constexpr DWORD kPollMs = 20;

// True when the pipe stays empty for kQuietMs (or cannot be looked at: the read then tells why).
bool StaysQuiet(HANDLE pipe) {
  for (DWORD waited = 0; waited < kQuietMs; waited += kPollMs) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0) return false;
    Sleep(kPollMs);
  }
  return true;
}

}  // namespace

ReadResult ReadDaemonLine(HANDLE pipe, DaemonLineBuffer& buffer, std::string& line, PromptSession* prompts) {
  const auto readPipe = [pipe, prompts, &buffer](char* into, std::size_t room, std::size_t& got) {
    // Unfinished text the daemon says nothing more after is a question it waits on.
    if (prompts && !buffer.CarryOver().empty() && StaysQuiet(pipe)) prompts->Offer(buffer, true);
    DWORD bytesRead = 0;
    const BOOL ok = ReadFile(pipe, into, static_cast<DWORD>(room), &bytesRead, nullptr);
    got = bytesRead;
    if (ok && bytesRead > 0) return ReadResult::Line;
    return !ok && GetLastError() == ERROR_BROKEN_PIPE ? ReadResult::Closed : ReadResult::Failed;
  };
  const auto offer = [prompts](DaemonLineBuffer& unfinished) {
    if (prompts) prompts->Offer(unfinished, false);
  };
  const ReadResult result = ReadNextLine(buffer, line, readPipe, offer);
  if (result == ReadResult::Failed) ShowMessageById(1235);
  return result;
}

}  // namespace corvix
