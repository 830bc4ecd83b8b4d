#pragma once
// Opening a connection's log in the log viewer, and its configuration or the exclude list in the editor.
#include <string>

namespace corvix {

// Starts `program` (a full path: nothing is searched for) with `commandLine`,
// in `folder`; not waited for.
bool LaunchProgram(const std::string& program, const std::string& commandLine, const std::string& folder);
void ViewLog(int index);
void EditConfig(int index);
// The routing's exclude list, "exclude.txt" in the first configuration's folder, in the editor.
void EditExcludeList();

}  // namespace corvix
