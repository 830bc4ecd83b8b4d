#pragma once
// The proxy options a connection's daemon is started with.
#include <optional>
#include <string>

#include "run_lifecycle.h"

namespace corvix {

// The daemon's proxy options, whole; empty when no proxy is used. May ask for the proxy
// credentials first (into a file of this run's own), or tell the user why no proxy is used. Nothing when
// the run must not start: the user closed the prompt, or the credentials have nowhere to go.
std::optional<std::string> ComposeProxyArguments(int index, RunId run);

// The arguments of the channel's `proxy` command from the same settings, for a daemon that asks (one the
// service started); the user is told why no proxy is used, as above.
std::string ChannelProxyAnswer(int index);

}  // namespace corvix
