#include "connection_hooks.h"

namespace corvix {

void RunPreConnectScript(int) {}
void RunConnectScript(int, bool) {}
void RunDisconnectScript(int, bool) {}
std::string ComposeProxyArguments(int) { return std::string(); }
void DeleteProxyAuthFile() {}

}  // namespace corvix
