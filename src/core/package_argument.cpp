/*
 * Trims the end of the view, then compares its tail with a fixed suffix: "a.corvix " matches,
 * "a.Corvix" does not.
 */
#include "package_argument.h"

namespace corvix {

bool IsPackageArgument(std::string_view firstArgument) {
  while (!firstArgument.empty() && static_cast<unsigned char>(firstArgument.back()) <= ' ') {
    firstArgument.remove_suffix(1);
  }
  constexpr std::string_view kSuffix = "corvix";
  return firstArgument.size() >= kSuffix.size() && firstArgument.substr(firstArgument.size() - kSuffix.size()) == kSuffix;
}

}  // namespace corvix
