#pragma once
// Runs one command line as a hidden child process and waits until it has ended, optionally capturing
// its standard output and standard error as lines. Nothing is reported: a command that cannot start
// or that fails goes unnoticed.
#include <string>
#include <vector>

namespace corvix {

using LineList = std::vector<std::string>;

// `commandLine` is the whole command as typed ("route delete 0.0.0.0 mask 0.0.0.0"); the program is
// looked for as the system does for a command line, the program's own folder first. A given list is
// replaced by the lines of that stream. Returns at once when the command cannot be started.
void RunCommand(const std::string& commandLine, LineList* outputLines = nullptr, LineList* errorLines = nullptr);

}  // namespace corvix
