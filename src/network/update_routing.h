#pragma once
// Automatic routing: keeps the default route in the tunnel while a connection is up, and routes the
// hosts of the exclude list outside it from connect to disconnect.
#include <atomic>
#include <string>

namespace corvix {

class TUpdateRouting {
 public:
  std::atomic<bool> Active{true};  // the repair is on at every start and not stored

  // The first and second "route ADD " lines of a daemon run (the output monitor's thread).
  void ParseVpnServerIpAndDefaultGateway(const std::string& line);
  void ParseTunnelGateway(const std::string& line);
  // Main thread, every second while a connection is watched.
  void CheckRoutes();
  // The connect and disconnect steps.
  void AddExcludeRoutes();
  void DeleteExcludeRoutes();
};

TUpdateRouting& TheRouting();

}  // namespace corvix
