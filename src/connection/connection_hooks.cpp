#include "connection_hooks.h"

namespace corvix {

std::string ComposeProxyArguments(int) { return std::string(); }
void DeleteProxyAuthFile() {}

}  // namespace corvix
