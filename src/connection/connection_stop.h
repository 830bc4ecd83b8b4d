#pragma once

#include <windows.h>

#include "run_threads.h"

namespace corvix {

// Asks the daemon of `index` to exit (disconnect script first); the output monitor notices its end. On
// the main thread the script runs on a worker of its own, so that the windows and the tray go on.
void StopConnection(int index);
// Stops the run of `index` and starts it again once it has ended (the status window's Reconnect).
void ReconnectConnection(int index);
// Asks the daemon to exit because the computer goes to sleep; it is started again on resume.
void SuspendConnection(int index);
// After the end of run `ticket`: a Connect that arrived while it was being stopped is carried out now,
// through the main window as the menu's would be.
void CarryConnectAfterStop(RunTicket ticket);
// Stops every active connection and waits up to 20 x 250 ms for them to end.
void StopAllConnections();
// With disconnect_on_suspend on, suspends every Connected connection and waits up to 10 x 500 ms.
void SuspendAllConnections();
// Starts the Suspended connections again and stops those whose daemon had not ended yet.
void ResumeConnections();
// The last step of the program: every daemon still running is told to exit, the output monitors get
// at most `timeoutMs` to finish their runs, and a run that started meanwhile is told to exit as well.
void EndEngine(unsigned long timeoutMs);

// Posted to the main window by a thread other than the main one when what the tray shows may have changed;
// the main thread alone works the state out and sets it. wParam: kTrayFromTable, or the routing check's
// verdict on a connected run's routes (kTrayConnecting: they lie outside the tunnel; kTrayConnected).
inline constexpr UINT kRefreshTrayMessage = WM_APP + 4;
inline constexpr WPARAM kTrayFromTable = 0x100;

// Shows the overall state on the tray icon. On the main thread at once; any other thread hands it to the
// main window (kRefreshTrayMessage), so the state is worked out from the table when it is set.
void RefreshTray();
// Main thread (kRefreshTrayMessage): the state from the table and the service, or the routing check's
// verdict while a connection is up.
void ApplyTrayRefresh(unsigned long long request);
// Any thread: the routing check's verdict on the routes of a connected run, handed to the main window.
void PostTrayVerdict(int state);

}  // namespace corvix
