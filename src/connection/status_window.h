#pragma once
// The status window of a connection: state line, the daemon's log, Disconnect, Reconnect and Hide. Every
// status window is a modeless dialog of the main thread; other threads reach it with messages.
#include <windows.h>

#include <string>
#include <string_view>

#include "run_threads.h"

namespace corvix {

// Opens (or reuses) the run's window on the main thread, then starts the run's output monitor. From
// another thread the main window is asked to do it (kOpenStatusWindowMessage). False when it cannot be
// asked.
bool OpenStatusWindow(RunTicket ticket);

// Sent to the main window: wParam the connection, lParam the run.
inline constexpr UINT kOpenStatusWindowMessage = WM_APP + 5;
LRESULT OnOpenStatusWindowMessage(WPARAM index, LPARAM run);

// A start that failed before its daemon ran: the run's window (a restart's is the previous run's) shows
// `line` in its log, "Failed to connect" and comes to the front. From another thread the main window is
// asked to do it (kStartFailureMessage).
void ShowStartFailure(RunTicket ticket, const std::string& line);

// Closes the window ShowStartFailure showed for `ticket`, once the run has been released.
void CloseStartFailure(RunTicket ticket);

// Sent to the main window: wParam the connection, lParam a StartFailure.
inline constexpr UINT kStartFailureMessage = WM_APP + 7;
struct StartFailure {
  RunId run = 0;
  const std::string* line = nullptr;
};
LRESULT OnStartFailureMessage(WPARAM index, LPARAM failure);

// For the main message loop: the dialog keys (Tab, Enter, Escape) of a status window. True when handled.
bool IsStatusWindowMessage(MSG& message);

// Sets the window's icons at the sizes the system asks for at the window's DPI.
void SetStatusIcon(HWND window, int iconId);

// The procedure of dialog IDD_STATUS. Its layout follows the window's DPI, and WM_DPICHANGED moves it to
// the system's suggested place and lays it out again.
INT_PTR CALLBACK StatusDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Brings the window's log up to date, then sets its state line to catalogue text `textId`.
void SetStateLine(int index, UINT textId);
// Any thread: the window shows what the run has carried, or nothing once its channel is closed.
void ShowTraffic(int index);

// Queues a line for the window's log; the window collects queued lines in batches.
void QueueLogLine(int index, std::string_view line);

// Appends every queued line now (waits for the window's thread).
void FlushLogLines(int index);

void EnableStopButtons(int index, bool enabled);

// The same for a given window: what a run does after its end acts on its own window, which need not be
// the record's window any more.
void SetWindowStateLine(HWND window, UINT textId);
void EnableWindowStopButtons(HWND window, bool enabled);

HWND StatusWindowOf(int index);

}  // namespace corvix
