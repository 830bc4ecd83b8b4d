#pragma once
// Runs one command line as a hidden child process and waits until it has ended, optionally capturing
// its standard output and standard error as lines. Nothing is reported: a command that cannot start
// or that fails goes unnoticed.
#include <string>
#include <vector>

namespace corvix {

using LineList = std::vector<std::string>;

enum class CommandOutcome {
  NotStarted,  // no such program, or it could not be started
  Ended,
  TimedOut,   // still running at the time-out: it was ended
  Cancelled,  // the cancel event was set first: the child was ended
};

inline constexpr unsigned long kCommandTimeoutMs = 10000;

// `commandLine` is the whole command as typed ("route delete 0.0.0.0 mask
// 0.0.0.0"). Its first word names the program, which is taken from this
// program's own folder, else from the system folder; never from the current
// folder. A given list is replaced by the lines of that stream. `cancelEvent`
// (an event handle, or null) ends the wait early.
CommandOutcome RunCommand(const std::string& commandLine, LineList* outputLines = nullptr,
                          LineList* errorLines = nullptr, unsigned long timeoutMs = kCommandTimeoutMs,
                          void* cancelEvent = nullptr);

// The program folder (with no trailing backslash), and the system folder.
std::vector<std::string> CommandFolders();

}  // namespace corvix
