#pragma once
// The proxy options a connection's daemon is started with.
#include <string>

namespace corvix {

// The daemon's proxy options (at most 99 characters); empty when no proxy is used. May ask for the proxy
// credentials first, or tell the user why no proxy is used.
std::string ComposeProxyArguments(int index);

}  // namespace corvix
