#pragma once
#include <windows.h>

#include <string>

#include "line_reader.h"
#include "unique_handle.h"

namespace corvix {

class ManagementChannel;
class PromptSession;

// Reads the next line of the daemon's output into `line`: from the block an earlier read brought, else from
// a new read of up to kDaemonReadBlock bytes. Unfinished text is offered to `prompts` before each read
// (none for the version probe), and once more when the daemon stays quiet after it. Closed when the daemon
// closed the pipe; Failed after any other read error (message 1235 shown).
ReadResult ReadDaemonLine(HANDLE pipe, DaemonLineBuffer& buffer, std::string& line, PromptSession* prompts);

// The output of a run's daemon, from a pipe opened for overlapped reads: while a read waits, the run's
// management channel is served, so one thread follows both.
class RunOutputReader {
 public:
  RunOutputReader(HANDLE pipe, ManagementChannel& channel);
  // As ReadDaemonLine.
  ReadResult Next(DaemonLineBuffer& buffer, std::string& line, PromptSession* prompts);

 private:
  ReadResult Read(char* into, std::size_t room, std::size_t& got);
  // Serves the channel for `ms`.
  void Pause(DWORD ms);

  HANDLE pipe_;
  ManagementChannel& channel_;
  win::UniqueHandle readDone_;
};

}  // namespace corvix
