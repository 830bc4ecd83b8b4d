#pragma once
#include <windows.h>

#include <string>

#include "line_reader.h"

namespace corvix {

class PromptSession;

// Reads the next line of the daemon's output into `line`; unfinished text is offered to `prompts` first
// (none for the version probe). Closed when the daemon closed the pipe; Failed after any other read error
// (message 1235 shown).
ReadResult ReadDaemonLine(HANDLE pipe, DaemonLineBuffer& buffer, std::string& line, PromptSession* prompts);

}  // namespace corvix
