#pragma once
// The points where connection scripts and proxy options join a connection's start and stop. This build
// runs no scripts yet; the proxy options and the credentials file come from src/network. The connection
// engine calls these at the right moments so that those features slot in without touching it.
#include <string>

namespace corvix {

void RunPreConnectScript(int index);
void RunConnectScript(int index, bool quiet);
void RunDisconnectScript(int index, bool quiet);

// The daemon's proxy options (at most 99 characters); empty when no proxy is used. May ask for the proxy
// credentials first, or tell the user why no proxy is used. Defined in src/network.
std::string ComposeProxyArguments(int index);

// Removes the temporary proxy credentials file, if one was written. Defined in src/network.
void DeleteProxyAuthFile();

}  // namespace corvix
