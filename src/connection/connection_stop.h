#pragma once

namespace corvix {

// Asks the daemon of `index` to exit (disconnect script first); the output monitor notices its end.
void StopConnection(int index);
// Asks the daemon to exit because the computer goes to sleep; it is started again on resume.
void SuspendConnection(int index);
// Stops every active connection and waits up to 20 x 250 ms for them to end.
void StopAllConnections();
// With disconnect_on_suspend on, suspends every Connected connection and waits up to 10 x 500 ms.
void SuspendAllConnections();
// Starts the Suspended connections again and stops those whose daemon had not ended yet.
void ResumeConnections();
// The last step of the program: every daemon still running is told to exit, the output monitors get
// at most `timeoutMs` to finish their runs, and a run that started meanwhile is told to exit as well.
void EndEngine(unsigned long timeoutMs);

// Shows the overall state on the tray icon. On the main thread at once; any other thread hands it to the
// main window (kRefreshTrayMessage), so the state is worked out from the table when it is set.
void RefreshTray();
// Main thread (kRefreshTrayMessage): the state from the table and the service, or the routing check's
// verdict while a connection is up.
void ApplyTrayRefresh(unsigned long long request);

}  // namespace corvix
