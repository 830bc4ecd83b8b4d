#pragma once
// Opening a connection's log in the log viewer, and its configuration or the exclude list in the editor.
#include <string>

namespace corvix {

bool LaunchProgram(const std::string& commandLine, const std::string& folder);
void ViewLog(int index);
void EditConfig(int index);
// The routing's exclude list, "exclude.txt" in the first configuration's folder, in the editor.
void EditExcludeList();

}  // namespace corvix
