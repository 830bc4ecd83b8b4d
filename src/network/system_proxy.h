#pragma once
// The HTTP proxy the user configured in the system's Internet settings, as WinINet reports it.
#include "system_proxy_list.h"

namespace corvix {

// The proxy ("host" or "host:port", empty for a direct connection) or a failure.
SystemProxyAnswer QuerySystemProxy();

// The reason of the last failure (SystemProxyFailure::None before any); any thread may read it.
SystemProxyFailure SystemProxyError();

}  // namespace corvix
