#pragma once
// The caller's side of "--command VERB [NAME]": hands the request to the running instance and never
// becomes an instance itself.
#include <string>
#include <vector>

namespace corvix {

// Sends the request of `args` (program path first) and prints what the caller is told; returns the exit
// code (0 done, 1 usage, 2 no such configuration, 3 no instance, 4 refused, 5 no answer).
int RunRemoteCommand(const std::vector<std::string>& args);

}  // namespace corvix
