#pragma once
#include <windows.h>

#include <string>

#include "line_reader.h"

namespace corvix {

class PromptSession;

// Reads the next line of the daemon's output into `line`: from the block an earlier read brought, else from
// a new read of up to kDaemonReadBlock bytes. Unfinished text is offered to `prompts` before each read
// (none for the version probe), and once more when the daemon stays quiet after it. Closed when the daemon
// closed the pipe; Failed after any other read error (message 1235 shown).
ReadResult ReadDaemonLine(HANDLE pipe, DaemonLineBuffer& buffer, std::string& line, PromptSession* prompts);

}  // namespace corvix
