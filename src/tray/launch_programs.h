#pragma once
// Opening a connection's log in the log viewer and its configuration in the editor.
#include <string>

namespace corvix {

bool LaunchProgram(const std::string& commandLine, const std::string& folder);
void ViewLog(int index);
void EditConfig(int index);

}  // namespace corvix
