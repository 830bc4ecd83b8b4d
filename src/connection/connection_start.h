#pragma once
#include <string>
#include "run_lifecycle.h"

namespace corvix {

// Launches the daemon of connection `index` and hands it to a new status-window thread. False after a
// refusal or failure (its message shown, except a No to the log-option question); a record whose start,
// run or restart is still in progress is left alone quietly.
bool StartConnection(int index);

enum class RestartOutcome {
  Started,
  Refused,    // the start failed or the program is ending; the record is free
  Cancelled,  // a stop arrived between the two runs; the record is free
};

// Starts the next run of a record whose run `endedRun` has just ended and still holds the record.
RestartOutcome RestartConnection(int index, RunId endedRun);

// Starts every record marked for automatic start; always true.
bool StartAutoConnections();

// The full path of the configuration file of `index` (at most 259 characters).
std::string ConfigPath(int index);

// The configuration file of `index` as it stands (at most 1 MB; empty when it cannot be read).
std::string ReadConfigText(int index);

// True when the configuration file of `index` has a line starting like `option` (first four characters).
bool ConfigHasOption(int index, const char* option);

}  // namespace corvix
