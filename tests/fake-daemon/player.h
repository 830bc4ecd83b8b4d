#pragma once
// Plays a script of directives against the standard streams, the exit event
// and the record file.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io.h"
#include "record.h"
#include "script.h"

namespace fake_daemon {

struct Run {
  Record& record;
  HANDLE exit_event;  // null when it could not be opened
  InputReader input;
  std::optional<std::uint16_t> management_port;  // from "--management 127.0.0.1 PORT stdin"
  std::string record_path;
  bool management_hold = false;  // "--management-hold"
  // "--msg-channel": started by the interactive service, output to nowhere; printed lines become the
  // channel's log and prompts become the channel's questions.
  bool message_channel = false;
};

// Plays the directives in order; returns the process exit code. A script
// without an explicit exit keeps running until the exit event fires, as a
// real daemon does.
int Play(const std::vector<Directive>& script, Run& run);

// Waits up to ms for the exit event (or "signal SIGTERM" over the channel); when it fires, reports it the
// way the daemon does and gives the exit code.
std::optional<int> WaitForExit(Run& run, DWORD ms);
int WaitUntilTold(Run& run);
// Whether the exit event fired or the channel said SIGTERM, without waiting or reporting.
bool ToldToExit(const Run& run);

}  // namespace fake_daemon
