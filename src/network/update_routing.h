#pragma once
// Automatic routing: keeps the default route in the tunnel while a connection is up, and routes the
// hosts of the exclude list outside it from connect to disconnect.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "route_check.h"
#include "run_lifecycle.h"

namespace corvix {

// The daemon run whose route lines filled the texts.
struct RouteOrigin {
  int index = -1;
  RunId run = 0;
};

class TUpdateRouting {
 public:
  std::atomic<bool> Active{true};  // the repair is on at every start and not stored

  // The first and second "route ADD " lines of a daemon run (the output monitor's thread). The first
  // line of a run starts a new set of texts; a second line counts only for the run of the first.
  void ParseVpnServerIpAndDefaultGateway(const std::string& line, RouteOrigin origin);
  void ParseTunnelGateway(const std::string& line, RouteOrigin origin);
  // Main thread, every second while a connection is watched. Acts only while the run whose lines filled
  // the texts is its record's current run and Connected; otherwise it does nothing at all.
  void CheckRoutes();
  // The connect and disconnect steps.
  void AddExcludeRoutes();
  void DeleteExcludeRoutes();

 private:
  bool OriginConnected(RouteOrigin origin) const;
  void RunActions(const std::vector<RouteAction>& actions, RouteOrigin origin);

  // Guards the texts, their origin and ExcludeList; held only while a value is copied.
  mutable std::mutex textsLock_;
  RouteTexts texts_;
  RouteOrigin origin_;
  std::vector<std::string> ExcludeList;
  // Main thread only: the last route table listing.
  std::vector<std::string> RouteLines;
  // Held while route commands run, so that the disconnect step waits for a check's command in flight; a
  // check tests its run again before each command, and a stopped run has left Connected by then.
  std::mutex commandLock_;
};

TUpdateRouting& TheRouting();

}  // namespace corvix
