#pragma once
// The per-user proxy settings: HKEY_CURRENT_USER\Software\CorVIX-GUI in the registry, the proxy fields of
// Settings in memory. One lock keeps a save from mixing its fields into a connection start reading them:
// read the fields only through ProxySettingsSnapshot and change them only through ApplyProxySettings.
#include "proxy_settings.h"

namespace corvix {

// Sets the authentication file's path and reads the stored values (a missing key leaves the defaults).
void LoadProxySettings();

// A consistent copy of the proxy fields.
ProxySettings ProxySettingsSnapshot();

// Replaces the user's choices (every field but the authentication file's path) in one step.
void ApplyProxySettings(const ProxySettings& settings);

// ApplyProxySettings, then writes the seven values; reports failures itself (1607, 1812). Settings keep the
// new values even when the registry cannot be written.
void StoreProxySettings(const ProxySettings& settings);

}  // namespace corvix
