#pragma once
// Automatic routing: keeps the default route in the tunnel while a connection is up, and routes the
// hosts of the exclude list outside it from connect to disconnect.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "route_check.h"
#include "route_lines.h"
#include "run_lifecycle.h"
#include "unique_handle.h"

namespace corvix {

// Posted to the main window when a route command had to be ended; the main
// window's thread shows the warning, so no thread that runs route commands ever
// waits for the user.
inline constexpr UINT kRouteWarningMessage = WM_APP + 3;
// kRouteWarningMessage's wParam: which warning.
inline constexpr WPARAM kRouteCommandEnded = 0;
inline constexpr WPARAM kRouteCommandRefused = 1;

// What automatic routing asks of, and reports to, the layers above it: the connection whose certificate
// is watched (the one the route check is about) and the tray icon's state. Set once at start-up, before
// the first check; until then no connection is watched and the state goes nowhere.
struct RoutingHooks {
  int (*watchedIndex)() = [] { return -1; };
  void (*setTrayState)(int state) = [](int) {};
};

void SetRoutingHooks(const RoutingHooks& hooks);
const RoutingHooks& TheRoutingHooks();

class TUpdateRouting {
 public:
  TUpdateRouting();
  std::atomic<bool> Active{true};  // the repair is on at every start and not stored

  // The first and second "route ADD " lines of a daemon run (the output
  // monitor's thread). The first line of a run starts a new set of texts; a
  // second line counts only for the run of the first.
  void ParseVpnServerIpAndDefaultGateway(const std::string& line, RouteOrigin origin);
  void ParseTunnelGateway(const std::string& line, RouteOrigin origin);
  // Main thread, every second while a connection is watched: hands one check to
  // the routing worker, so a slow route program never holds up the tray. A tick
  // while a check still runs is skipped, not queued. A check acts only while
  // the run whose lines filled the texts is its record's current run and
  // Connected; otherwise it does nothing at all.
  void CheckRoutes();
  // Main thread, before the program ends: ends the worker and a route command
  // it has in flight, and the adds of a connect step (its deletes still run).
  void StopChecks();
  // The connect and disconnect steps.
  void AddExcludeRoutes();
  void DeleteExcludeRoutes();
  // Main thread: the warning about route commands that were ended
  // (kRouteWarningMessage).
  void ShowEndedCommandWarning();
  // Main thread: the notice that the system refused a route command for lack of rights.
  void ShowRefusedCommandWarning();

 private:
  static DWORD WINAPI CheckThread(LPVOID parameter);
  void RunChecks();
  void RunCheck();
  bool OriginConnected(RouteOrigin origin) const;
  void RunActions(const std::vector<RouteAction>& actions, RouteOrigin origin);
  // One route command; false when it had to be ended or was refused, after the
  // warning was handed to the main window.
  bool RunRouteCommand(const std::string& command, HANDLE cancel = nullptr);
  void ReportEndedCommand(const std::string& command);
  void ReportRefusedCommand();
  // Once the system has refused a route command for lack of rights, the repairs
  // and exclude additions would only be refused again: they are not run.
  bool RightsLacking() const;

  // Guards the texts, their origin and ExcludeList; held only while a value is copied.
  mutable std::mutex textsLock_;
  RouteTexts texts_;
  RouteOrigin origin_;
  std::vector<std::string> ExcludeList;
  // The routing worker only: the last route table listing.
  std::vector<std::string> RouteLines;
  // Held while route commands run, so that the disconnect step waits for a
  // check's command in flight (each command ends within its time-out); a check
  // tests its run again before each command, and a stopped run has left
  // Connected by then.
  std::mutex commandLock_;

  // The routing worker: started by the first check (main thread), woken by each
  // tick, ended by StopChecks.
  win::UniqueHandle worker_;
  const win::UniqueHandle wake_;
  const win::UniqueHandle stop_;
  std::atomic<bool> checkRunning_{false};
  std::atomic<bool> stopped_{false};

  // The commands ended since the warning was last shown; guarded by
  // warningLock_.
  std::mutex warningLock_;
  std::vector<std::string> endedCommands_;
};

TUpdateRouting& TheRouting();

}  // namespace corvix
