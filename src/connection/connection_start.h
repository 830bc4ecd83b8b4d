#pragma once

namespace corvix {

// Launches the daemon of connection `index` and hands it to a new status-window thread. False after a
// refusal or failure (its message shown, except a No to the log-option question).
bool StartConnection(int index);

// Starts every record marked for automatic start; always true.
bool StartAutoConnections();

// True when the configuration file of `index` has a line starting like `option` (first four characters).
bool ConfigHasOption(int index, const char* option);

}  // namespace corvix
