#include "connection_hooks.h"

namespace corvix {

void RunPreConnectScript(int) {}
void RunConnectScript(int, bool) {}
void RunDisconnectScript(int, bool) {}

}  // namespace corvix
