#include "layer_wiring.h"

#include <gtest/gtest.h>

#include "connection_hooks.h"
#include "update_routing.h"

namespace corvix {
namespace {

// Until start-up joins the layers, every report of the engine goes nowhere. A hook that start-up forgets
// leaves, say, the tray yellow on a live tunnel with nothing failing loudly, so each one is checked.
TEST(LayerWiring, StartupRoutesEveryReportOfTheConnectionEngine) {
  const ConnectionHooks unwired;
  WireLayers();
  const ConnectionHooks& wired = TheConnectionHooks();
  const struct {
    const char* name;
    bool routed;
  } hooks[] = {
      {"composeProxyArguments", wired.composeProxyArguments != unwired.composeProxyArguments},
      {"proxyAnswer", wired.proxyAnswer != unwired.proxyAnswer},
      {"deleteProxyAuthFile", wired.deleteProxyAuthFile != unwired.deleteProxyAuthFile},
      {"watchCertificate", wired.watchCertificate != unwired.watchCertificate},
      {"connectStep", wired.connectStep != unwired.connectStep},
      {"disconnectStep", wired.disconnectStep != unwired.disconnectStep},
      {"serverRouteLine", wired.serverRouteLine != unwired.serverRouteLine},
      {"defaultRouteLine", wired.defaultRouteLine != unwired.defaultRouteLine},
      {"setConnectionMenuState", wired.setConnectionMenuState != unwired.setConnectionMenuState},
      {"setTrayState", wired.setTrayState != unwired.setTrayState},
      {"showBalloon", wired.showBalloon != unwired.showBalloon},
  };
  static_assert(sizeof(ConnectionHooks) == sizeof hooks / sizeof hooks[0] * sizeof(void (*)()),
                "a new hook needs a row here");
  for (const auto& hook : hooks) EXPECT_TRUE(hook.routed) << hook.name;
}

TEST(LayerWiring, StartupRoutesWhatAutomaticRoutingAsksAndReports) {
  const RoutingHooks unwired;
  WireLayers();
  const RoutingHooks& wired = TheRoutingHooks();
  EXPECT_NE(wired.watchedIndex, unwired.watchedIndex);
  EXPECT_NE(wired.setTrayState, unwired.setTrayState);
  static_assert(sizeof(RoutingHooks) == 2 * sizeof(void (*)()), "a new hook needs a line here");
}

}  // namespace
}  // namespace corvix
