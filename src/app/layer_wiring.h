#pragma once

namespace corvix {

// Joins the layers: routes what the connection engine and automatic routing report to the controller, the
// routing and the tray. The first step of start-up, before any connection or check can run.
void WireLayers();

}  // namespace corvix
