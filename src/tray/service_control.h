#pragma once
// Start, stop, restart and query of the daemon's Windows service. The main window's thread owns
// `service_state`: it takes a request, a worker thread does the slow part (scripts, the service
// manager's calls and the wait for a pending start) and posts what happened back to the main window,
// which changes the state, the menus and the tray. One operation runs at a time; a request that arrives
// meanwhile, or that the state does not offer, is refused.
#include <windows.h>

#include "messages.h"

namespace corvix {

// wParam: a ServiceEvent; lParam: 1 when it is the operation's last one.
inline constexpr UINT kServiceEventMessage = WM_APP + 40;

// At main-window creation: reads whether the service runs and sets the first service state.
bool QueryVpnService();

// Each returns whether the request was taken; the operation goes on in the background.
bool StartVpnService();
bool StopVpnService();
bool RestartVpnService();

// The tray's double click in service-only mode: start a stopped service, or stop a running one once
// the user has agreed.
void OnServiceOnlyDoubleClick();

// Whether a service operation runs (its scripts read the connection table, so no rescan meanwhile).
bool ServiceOperationRunning();

// Handles kServiceEventMessage.
void OnServiceEvent(WPARAM event, LPARAM last);

// The message of a service manager call that failed with `error`: text `textId`, or, when the system
// refused for lack of rights, a plain word about it, once per program run (asking again would only be
// refused again, and the program never asks for elevation itself). Any thread.
void ShowServiceFailure(DWORD error, UINT textId, const MessageArgs& args = NoMessageArgs(),
                        const char* title = kProgramTitle);

// At the program's end: a pending wait stops polling, no further script starts, and the worker gets at
// most `timeoutMs` to finish.
void EndServiceControl(DWORD timeoutMs);

}  // namespace corvix
