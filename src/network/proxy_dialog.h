#pragma once
// The "Proxy Settings" dialog, opened from the tray menu.
namespace corvix {

// Runs the dialog modally (no owner window); a second request while it is open brings it to the front.
void ShowProxySettingsDialog();

}  // namespace corvix
