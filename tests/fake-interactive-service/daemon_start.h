#pragma once
// Starts the daemon as the service does: "openvpn <options> --msg-channel 0" in the client's working
// folder, its output to NUL, its input a pipe the service writes the client's text to once and keeps open
// until the daemon ends.
#include <windows.h>

#include <string>

#include "handle.h"

namespace fake_service {

struct StartedDaemon {
  UniqueHandle process;
  DWORD id = 0;
  UniqueHandle input;  // the write end of the daemon's standard input
};

// `daemonPath` is the stand-in daemon; false (with GetLastError) when it cannot be started.
bool StartDaemon(const std::wstring& daemonPath, const std::wstring& folder, const std::wstring& options,
                 StartedDaemon& daemon);
// The client's standard input text, as UTF-8, once.
void WriteInput(const StartedDaemon& daemon, const std::string& text);

}  // namespace fake_service
