#pragma once
// The points where connection scripts and proxy options join a connection's start and stop; the
// connection engine calls these at the right moments. The scripts live in scripts.cpp, the proxy options
// and the credentials file in src/network.
#include <optional>
#include <string>

#include "run_lifecycle.h"

namespace corvix {

// Each runs <config_name>_pre.bat, _up.bat or _down.bat from the configuration's folder, when there is
// one, and returns when it has ended or its time-out has passed. Quiet (the service control) leaves the
// status window's state line alone.
void RunPreConnectScript(int index);
void RunConnectScript(int index, bool quiet);
void RunDisconnectScript(int index, bool quiet);

// The connect step of `run` (the output monitor): it adds the exclude routes and starts the timers only
// while the run goes on and no stop has taken its disconnect step, then runs the script. False when the
// run was stopped first: then it adds nothing and runs no script.
bool RunConnectStep(int index, RunId run);

// The daemon's proxy options (at most 99 characters); empty when no proxy is used. May ask for the proxy
// credentials first (into a file of this run's own), or tell the user why no proxy is used. Nothing when
// the run must not start: the user closed the prompt, or the credentials have nowhere to go. Defined in
// src/network.
std::optional<std::string> ComposeProxyArguments(int index, RunId run);

// Removes the proxy credentials file of `run`, if it wrote one; another run's file stays. Defined in
// src/network.
void DeleteProxyAuthFile(int index, RunId run);

}  // namespace corvix
