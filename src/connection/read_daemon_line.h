#pragma once
#include <windows.h>

#include <string>

#include "line_reader.h"

namespace corvix {

// Reads the next line of the daemon's output into `line`. Closed when the daemon closed the pipe;
// Failed after any other read error (message 1235 shown).
ReadResult ReadDaemonLine(HANDLE pipe, int index, DaemonLineBuffer& buffer, std::string& line);

}  // namespace corvix
