#pragma once
// The overall state the tray icon shows, in three colours; green with a warning mark while every connected
// run is stalled.

namespace corvix {

enum TrayState : int { kTrayDisconnected = 0, kTrayConnecting = 1, kTrayConnected = 2, kTrayStalled = 3 };

}  // namespace corvix
