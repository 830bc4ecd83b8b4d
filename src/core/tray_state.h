#pragma once
// The overall state the tray icon shows, in three colours.

namespace corvix {

enum TrayState : int { kTrayDisconnected = 0, kTrayConnecting = 1, kTrayConnected = 2 };

}  // namespace corvix
