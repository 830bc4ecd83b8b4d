#pragma once
// The points where connection scripts, proxy options and the layers above join a connection's start and
// stop. The engine reports what happened through the hooks and never includes the layers that react;
// the program's start-up fills them in (src/app/layer_wiring.cpp).
#include <optional>
#include <string>

#include "route_lines.h"
#include "run_lifecycle.h"

namespace corvix {

// What a script needs of its configuration, copied when its step began: a rescan meanwhile may give the
// index to another configuration, whose scripts are not this step's to run.
struct ScriptConfig {
  int index = 0;  // whose status window shows the script's state line
  std::string folder;
  std::string name;
};
ScriptConfig ScriptConfigOf(int index);

// Each runs <config_name>_pre.bat, _up.bat or _down.bat from the configuration's folder, when there is
// one, and returns when it has ended or its time-out has passed. Quiet (the service control) leaves the
// status window's state line alone.
void RunPreConnectScript(int index);
void RunConnectScript(int index, bool quiet);
void RunDisconnectScript(const ScriptConfig& config, bool quiet);

// What the engine asks of, and reports to, the layers above it. Called from any thread; set once at
// start-up, before any connection starts. Until then each does nothing.
struct ConnectionHooks {
  // The daemon's proxy options (at most 99 characters); empty when no proxy is used. May ask for the
  // proxy credentials first (into a file of this run's own), or tell the user why no proxy is used.
  // Nothing when the run must not start: the user closed the prompt, or the credentials have nowhere to go.
  std::optional<std::string> (*composeProxyArguments)(int index, RunId run) = [](int, RunId) {
    return std::optional<std::string>(std::string());
  };
  // The arguments of the channel's `proxy` command for a daemon that asks which proxy to use ("HTTP host
  // port", "SOCKS host port", or "NONE"), from the same settings as the options above.
  std::string (*proxyAnswer)(int index) = [](int) { return std::string("NONE"); };
  // Removes the proxy credentials file of `run`, if it wrote one; another run's file stays.
  void (*deleteProxyAuthFile)(int index, RunId run) = [](int, RunId) {};
  // The connect step begins (before _up.bat): read the certificate's dates for the reminder, which may
  // ask the user; then, while the run goes on, start the timers and add the exclude routes.
  void (*watchCertificate)(int index) = [](int) {};
  void (*connectStep)() = [] {};
  // The disconnect step begins (before _down.bat): stop the watch, delete the exclude routes.
  void (*disconnectStep)() = [] {};
  // The first and second "route ADD " lines of a Connecting run.
  void (*serverRouteLine)(const std::string& line, RouteOrigin origin) = [](const std::string&, RouteOrigin) {};
  void (*defaultRouteLine)(const std::string& line, RouteOrigin origin) = [](const std::string&, RouteOrigin) {};
  // The tray: a connection's menu entries (kMenu...), the icon's state (TrayState), a balloon.
  void (*setConnectionMenuState)(int index, int kind) = [](int, int) {};
  void (*setTrayState)(int state) = [](int) {};
  using BalloonHook = void (*)(const std::string& title, const std::string& text);
  BalloonHook showBalloon = [](const std::string&, const std::string&) {};
};

// The connect step of `run` (the output monitor): it adds the exclude routes and starts the timers only
// while the run goes on and no stop has taken its disconnect step, then runs the script. False when the
// run was stopped first: then it adds nothing and runs no script.
bool RunConnectStep(int index, RunId run);

void SetConnectionHooks(const ConnectionHooks& hooks);
const ConnectionHooks& TheConnectionHooks();

}  // namespace corvix
