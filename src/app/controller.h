#pragma once
// The controller: the one object that holds the auto-connect switch, the built-in configuration
// extensions and the connection whose certificate is watched.
#include <atomic>
#include <string>

namespace corvix {

class TController {
 public:
  bool FAutoConnect = false;
  const std::string FConfExt = "conf";
  const std::string FOvpnExt = "ovpn";
  std::atomic<int> FActiveConnection{0};

  bool GetAutoRouting() const { return autoRouting_.load(); }
  void SetAutoRouting(bool on) { autoRouting_.store(on); }

 private:
  std::atomic<bool> autoRouting_{true};  // automatic routing is on at every start
};

TController& TheController();

}  // namespace corvix
