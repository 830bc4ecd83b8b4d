#pragma once
#include "run_threads.h"

namespace corvix {

// Starts the thread that reads the daemon output of the run until the daemon ends, and then finishes
// the run.
bool StartOutputMonitorThread(RunTicket ticket);

// The balloon of a connection that came up: who, and the tunnel's addresses when there are any.
void ShowConnectedBalloon(int index);

}  // namespace corvix
