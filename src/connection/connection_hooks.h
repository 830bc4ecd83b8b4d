#pragma once
// The points where connection scripts and proxy options join a connection's start and stop. This build
// runs no scripts and passes no proxy options; the connection engine calls these at the right moments
// so that those features slot in without touching it.
#include <string>

namespace corvix {

void RunPreConnectScript(int index);
void RunConnectScript(int index, bool quiet);
void RunDisconnectScript(int index, bool quiet);

// The daemon's proxy options (at most 99 characters); empty when no proxy is used.
std::string ComposeProxyArguments(int index);

// Removes the temporary proxy credentials file, if one was written.
void DeleteProxyAuthFile();

}  // namespace corvix
