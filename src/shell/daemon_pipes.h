#pragma once
// The two pipes between this program and a daemon process: the child's ends are inheritable, ours are not.
#include <windows.h>

#include "unique_handle.h"

namespace corvix {

struct DaemonPipes {
  win::UniqueHandle outputRead;   // ours: the daemon's standard output (and error)
  win::UniqueHandle inputWrite;   // ours: the daemon's standard input
  win::UniqueHandle outputWrite;  // child's standard output
  win::UniqueHandle errorWrite;   // child's standard error (a duplicate of outputWrite), when asked for
  win::UniqueHandle inputRead;    // child's standard input
};

// Message identifiers shown when a step fails; the version probe and a connection start differ in one.
struct PipeMessages {
  UINT inputPipe;  // creating the input pipe
};

// How this program reads the daemon's output: each read waits for it, or reads are overlapped, so that the
// reading thread can wait on other things as well.
enum class OutputReads { Blocking, Overlapped };

// Creates both pipes with the default protection of the process. Shows the step's message and returns
// false on failure; whatever was created is closed by the handles' owners.
bool CreateDaemonPipes(DaemonPipes& pipes, bool withErrorWrite, const PipeMessages& messages,
                       OutputReads reads = OutputReads::Blocking);

// Start-up information that hands the daemon its three pipe ends and nothing else of ours.
STARTUPINFOA DaemonStartupInfo(const DaemonPipes& pipes);

// Starts `exePath` so that it inherits only the given standard handles and nothing else this process
// holds; other connections' pipe ends and events stay out of it. `environment` is an ANSI block, or
// nullptr for this process's own. A failure that may pass is tried again twice, 100 ms apart; on failure
// the last error is the last attempt's.
bool CreateProcessWithStdHandles(const char* exePath, char* commandLine, DWORD creationFlags, const char* folder,
                                 STARTUPINFOA& startup, PROCESS_INFORMATION& process,
                                 const char* environment = nullptr);

}  // namespace corvix
