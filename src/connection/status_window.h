#pragma once
// The status window of a connection: state line, the daemon's log, Disconnect, Reconnect and Hide.
#include <windows.h>

#include <string>

#include "run_threads.h"

namespace corvix {

// Starts the thread that opens (or reuses) the window and then the output monitor of the run. False
// when the thread cannot be created.
bool StartStatusWindowThread(RunTicket ticket);

void SetStatusIcon(HWND window, int iconId);

// Brings the window's log up to date, then sets its state line to catalogue text `textId`.
void SetStateLine(int index, UINT textId);

// Queues a line for the window's log; the window collects queued lines in batches.
void QueueLogLine(int index, std::string line);

// Appends every queued line now (waits for the window's thread).
void FlushLogLines(int index);

void EnableStopButtons(int index, bool enabled);

// The same for a given window: what a run does after its end acts on its own window, which need not be
// the record's window any more.
void SetWindowStateLine(HWND window, UINT textId);
void EnableWindowStopButtons(HWND window, bool enabled);

HWND StatusWindowOf(int index);

}  // namespace corvix
