#pragma once
// Gives a text file CR LF line breaks before it goes to the editor.
#include <string>

namespace corvix {

// Rewrites `path` with CR LF line breaks. The new text goes to a temporary file in the same folder that
// then replaces the original in one step, so a failed write leaves the user's file as it was. A file
// holding a zero byte, a read-only file and one already in CR LF are left untouched. True when the file
// was rewritten; failures are silent (the editor is opened all the same).
bool NormalizeLineBreaksInFile(const std::string& path);

}  // namespace corvix
