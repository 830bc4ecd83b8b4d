#pragma once
// The handles of a daemon run as the record holds them. They are handed over, signalled and closed only
// under the record's run lock, so a stop can never signal a handle the ending run has just closed.
#include <windows.h>

#include <string_view>

#include "run_lifecycle.h"
#include "unique_handle.h"

namespace corvix {

struct RunHandles {
  win::UniqueHandle exitEvent;
  win::UniqueHandle process;
  win::UniqueHandle stdoutRead;
  win::UniqueHandle stdinWrite;
};

// Gives the handles of a launched daemon to the record.
void PublishRunHandles(ConnectionRecord& record, RunHandles handles);

// Gives the record the process of a daemon the service started for its run (the run's other handles were
// published before it started).
void PublishDaemonProcess(ConnectionRecord& record, win::UniqueHandle process);

// The daemon printed a prompt nobody answers; a stop (already made, or still to come) releases it by
// closing its standard input.
void MarkUnansweredPrompt(ConnectionRecord& record);

// Writes all of `bytes` to the daemon's standard input; false when it is closed or the write fails. The
// write holds no lock, so a daemon that stops reading blocks only the writer.
bool WriteRunInput(ConnectionRecord& record, std::string_view bytes);

// Signals the exit event of `run`, if that run still has one. True when it was signalled. A daemon that
// may wait at an unanswered prompt has its standard input closed too, which ends it there.
bool SignalRunExit(ConnectionRecord& record, RunId run);

// Signals the exit event of whatever run the record holds (and releases an unanswered prompt likewise).
void SignalDaemonExit(ConnectionRecord& record);

// True while `run` is the record's run and its daemon's handles are still held.
bool RunHasDaemon(ConnectionRecord& record, RunId run);

// Closes the record's run handles; with `endDaemon` the exit event is signalled first, so a daemon whose
// output can no longer be read is still told to exit.
void CloseRunHandles(ConnectionRecord& record, bool endDaemon);

// A run that cannot go on (no status window, no monitor): its daemon is told to exit, its handles are
// closed and the record is free for the next start.
void AbandonRun(int index, RunId run);

}  // namespace corvix
