#include "update_routing.h"

namespace corvix {

TUpdateRouting& TheRouting() {
  static TUpdateRouting routing;
  return routing;
}

void TUpdateRouting::ParseVpnServerIpAndDefaultGateway(const std::string&) {}
void TUpdateRouting::ParseTunnelGateway(const std::string&) {}
void TUpdateRouting::CheckRoutes() {}
void TUpdateRouting::AddExcludeRoutes() {}
void TUpdateRouting::DeleteExcludeRoutes() {}

}  // namespace corvix
