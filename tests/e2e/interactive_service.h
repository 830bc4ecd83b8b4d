#pragma once
// The stand-in for the daemon's interactive service, for the scenarios that need one: the installation's
// interactiveservice.exe (in its bin folder) serves the service's pipe while it runs; its behaviour file and
// record lie beside it. Without it no such pipe exists and the program starts its daemons itself.
#include <string>
#include <vector>

#include "unique_handle.h"

namespace e2e {

class Installation;

// What the stand-in does with a startup message (read anew for each client).
constexpr const char* kServiceStarts = "start";                    // starts the daemon, follows it to its end
constexpr const char* kServiceRefuses = "refuse";                  // the configuration location refusal
constexpr const char* kServiceSilent = "silent";                   // never answers, never lets go
constexpr const char* kServiceLeavesAfterPid = "close-after-pid";  // starts the daemon, then disconnects

class InteractiveServiceStandIn {
 public:
  InteractiveServiceStandIn() = default;
  InteractiveServiceStandIn(const InteractiveServiceStandIn&) = delete;
  InteractiveServiceStandIn& operator=(const InteractiveServiceStandIn&) = delete;
  ~InteractiveServiceStandIn() { Stop(); }

  // Puts the stand-in into the installation's bin folder with `behaviour`, starts it and waits until its
  // pipe is there; false when it is not.
  bool Start(const Installation& install, const std::string& behaviour);
  void SetBehaviour(const std::string& behaviour) const;
  // Ends it; the daemons it started go on (the fixture ends them).
  void Stop();
  bool Running() const;

  // The values of its record's `key` lines ("options", "stdin", "pid", "reply", "disconnected"...), in order.
  std::vector<std::string> RecordValues(const std::string& key) const;

 private:
  std::string folder_;
  corvix::win::UniqueHandle process_;
};

}  // namespace e2e
