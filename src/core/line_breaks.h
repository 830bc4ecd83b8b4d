#pragma once
// Rewrites text with CR LF line breaks: CR LF, a CR alone and an LF alone each end one line.
#include <optional>
#include <string>
#include <string_view>

namespace corvix {

std::string NormalizeLineBreaks(std::string_view text);

// The new contents of a text file whose line breaks are to be CR LF; nothing when the file needs no
// rewrite, or holds a zero byte (it is not plain text, and rewriting could only damage it).
std::optional<std::string> LineBreakRewrite(std::string_view text);

}  // namespace corvix
