#pragma once
// The threads of a daemon run, and the end of the program as the connection engine sees it: once the
// main window is being destroyed no run starts again, and the process waits (bounded) for the output
// monitors to finish their runs.
#include <windows.h>

#include <functional>

#include "run_lifecycle.h"
#include "unique_handle.h"

namespace corvix {

// What a run's threads are given: the connection and the run they belong to.
struct RunTicket {
  int index = 0;
  RunId run = 0;
};

using RunThreadBody = void (*)(RunTicket);

// Starts `body` on a thread with a small stack; the thread is never joined. False when it cannot start.
// With `isMonitor` the thread counts among those the program waits for at its end.
bool StartRunThread(RunThreadBody body, RunTicket ticket, bool isMonitor);

// Starts `body` on a thread with a small stack; its handle, for a caller that waits for its end, or an
// empty one when it cannot start.
win::UniqueHandle StartWorkerThread(std::function<void()> body);

// From now on no start or restart is accepted.
void BeginEngineShutdown();
bool EngineShuttingDown();

// Waits at most `timeoutMs` for every output monitor to finish. True when none is left.
bool WaitForMonitorThreads(DWORD timeoutMs);

}  // namespace corvix
