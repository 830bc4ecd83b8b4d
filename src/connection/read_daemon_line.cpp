#include "read_daemon_line.h"

#include "messages.h"
#include "prompt_handoff.h"

namespace corvix {

ReadResult ReadDaemonLine(HANDLE pipe, int index, DaemonLineBuffer& buffer, std::string& line) {
  const auto readPipe = [pipe](char* into, std::size_t room, std::size_t& got) {
    DWORD bytesRead = 0;
    const BOOL ok = ReadFile(pipe, into, static_cast<DWORD>(room), &bytesRead, nullptr);
    got = bytesRead;
    if (ok && bytesRead > 0) return ReadResult::Line;
    return !ok && GetLastError() == ERROR_BROKEN_PIPE ? ReadResult::Closed : ReadResult::Failed;
  };
  const auto offer = [index](DaemonLineBuffer& unfinished) { OfferUnfinishedLine(index, unfinished); };
  const ReadResult result = ReadNextLine(buffer, line, readPipe, offer);
  if (result == ReadResult::Failed) ShowMessageById(1235);
  return result;
}

}  // namespace corvix
