/*
 * Fills two sets of callbacks, one for connections and one for routing, and hands each over only
 * once it is filled. The lambdas look up the controller and the routing when they run, so wiring
 * itself touches neither object.
 */
#include "layer_wiring.h"

#include <string>

#include "connection_hooks.h"
#include "connection_stop.h"
#include "controller.h"
#include "main_thread.h"
#include "proxy_arguments.h"
#include "proxy_auth_file.h"
#include "tray_icon.h"
#include "tray_menus.h"
#include "update_routing.h"

namespace corvix {

void WireLayers() {
  ConnectionHooks connection;
  connection.composeProxyArguments = ComposeProxyArguments;
  connection.proxyAnswer = ChannelProxyAnswer;
  connection.deleteProxyAuthFile = DeleteProxyAuthFile;
  connection.watchCertificate = [](int index) { TheController().WatchCertificateOf(index); };
  connection.connectStep = [] {
    TheController().StartTimers();
    TheRouting().AddExcludeRoutes();
  };
  connection.disconnectStep = [] {
    TheController().StopWatching();
    TheRouting().DeleteExcludeRoutes();
  };
  connection.serverRouteLine = [](const std::string& line, RouteOrigin origin) {
    TheRouting().ParseVpnServerIpAndDefaultGateway(line, origin);
  };
  connection.defaultRouteLine = [](const std::string& line, RouteOrigin origin) {
    TheRouting().ParseTunnelGateway(line, origin);
  };
  connection.setConnectionMenuState = [](int index, int kind) {
    if (OnMainThread()) {
      SetConnectionMenuState(index, kind);
    } else {
      // Posting returns without waiting for the main thread. MainWindowProc later unpacks index
      // and kind and makes the same SetConnectionMenuState call there.
      PostMessageA(MainWindow(), kConnectionMenuMessage, static_cast<WPARAM>(index), kind);
    }
  };
  connection.setTrayState = SetTrayState;
  connection.showBalloon = ShowBalloon;
  SetConnectionHooks(connection);

  RoutingHooks routing;
  // Loads the atomic on each call, so routing gets the index current at that moment, not the one
  // at wiring.
  routing.watchedIndex = [] { return TheController().FActiveIndex.load(); };
  routing.setTrayState = PostTrayVerdict;
  SetRoutingHooks(routing);
}

}  // namespace corvix
