#pragma once
// The daemon's proxy options, decided from the proxy settings and, for the system source, the system's answer.
#include <functional>
#include <string>
#include <string_view>

#include "proxy_settings.h"
#include "system_proxy_list.h"

namespace corvix {

// An address goes into the daemon's command line as one argument: it must not be empty, hold a blank, a
// control character or a quote, or start with "-" (it would become an option of its own).
bool IsSafeProxyAddress(std::string_view address);
// A port is passed only when it is all digits.
bool IsSafeProxyPort(std::string_view port);

// The authentication file as one command-line argument: quoted when its path holds a blank.
std::string AuthFileArgument(std::string_view path);

struct ProxyComposition {
  std::string options;       // whole (a cut one names another file), no leading or trailing blank; empty: no proxy
  bool promptFirst = false;  // ask for the proxy credentials (and write the file) before the daemon starts
  SystemProxyFailure systemProxyFailure = SystemProxyFailure::None;  // tell the user (no options)
  bool refused = false;  // the address or port is unsafe: tell the user (no options)
  std::string refusedAddress;
  std::string refusedPort;
};

// `querySystemProxy` is asked only for the system source.
ProxyComposition ComposeProxyOptions(const ProxySettings& settings,
                                     const std::function<SystemProxyAnswer()>& querySystemProxy);

// The same choice as the management channel's `proxy` command takes it, for a daemon that asks which proxy to
// use: "HTTP host port", "SOCKS host port", or "NONE" when the options name no proxy. The daemon asks for an
// HTTP proxy's credentials over the channel itself, so no file is named.
std::string ProxyCommandArguments(std::string_view options);

}  // namespace corvix
