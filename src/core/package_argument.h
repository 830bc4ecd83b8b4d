#pragma once
// Recognises a configuration package given as the program's first argument.
#include <string_view>

namespace corvix {

// True when the text, with trailing blanks and control characters removed, ends in "corvix" (exact case).
bool IsPackageArgument(std::string_view firstArgument);

}  // namespace corvix
