#pragma once
// Rewrites text with CR LF line breaks: CR LF, a CR alone and an LF alone each end one line.
#include <string>
#include <string_view>

namespace corvix {

std::string NormalizeLineBreaks(std::string_view text);

}  // namespace corvix
