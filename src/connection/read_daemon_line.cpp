#include "read_daemon_line.h"

#include "messages.h"
#include "prompt_handoff.h"

namespace corvix {

ReadResult ReadDaemonLine(HANDLE pipe, int index, DaemonLineBuffer& buffer, std::string& line) {
  char chunk[kMaxDaemonLine];
  for (;;) {
    if (!buffer.CarryOver().empty()) OfferUnfinishedLine(index, buffer);
    if (auto ready = buffer.TakeLine()) {
      line = std::move(*ready);
      return ReadResult::Line;
    }
    DWORD bytesRead = 0;
    const BOOL ok = ReadFile(pipe, chunk, static_cast<DWORD>(buffer.ReadRoom()), &bytesRead, nullptr);
    if (!ok || bytesRead == 0) {
      if (!ok && GetLastError() == ERROR_BROKEN_PIPE) return ReadResult::Closed;
      ShowMessageById(1235);
      return ReadResult::Failed;
    }
    buffer.Append(std::string_view(chunk, bytesRead));
    if (auto ready = buffer.TakeLine()) {
      line = std::move(*ready);
      return ReadResult::Line;
    }
    if (auto full = buffer.TakeFullCarryOver()) {
      line = std::move(*full);
      return ReadResult::Line;
    }
  }
}

}  // namespace corvix
